#include "core/watching/TargetArrival.h"

namespace qv {

TargetBefore ReadTargetBefore(Platform& p, const Text& target) { return p.files.GetFileInfo(target); }

bool TargetArrived(const TargetBefore& before, const std::optional<FileInfo>& now) {
  if (!now) return false;
  if (!before) return true;
  return now->isDirectory != before->isDirectory || now->size != before->size ||
         now->lastWriteTime != before->lastWriteTime;
}

}  // namespace qv
