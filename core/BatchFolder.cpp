#include "core/BatchFolder.h"

#include "platform/TextUtil.h"

namespace qv {

Text BatchFolderFreeOf(Platform& p, const Text& folder, const std::vector<Text>& names, const TargetInUse& inUse) {
  bool taken = false;
  for (const auto& name : names)
    if (p.files.GetFileInfo(folder + name) || (inUse && inUse(folder + name))) {
      taken = true;
      break;
    }
  if (!taken) return folder;
  for (std::int64_t n = 1;; ++n) {
    const Text candidate = folder + u"(" + IntToText(n) + u")";
    if (p.files.GetFileInfo(candidate)) continue;
    p.files.ForceDirectories(candidate);
    return candidate + u"\\";
  }
}

}  // namespace qv
