#include "core/DeliveredWhileAway.h"

#include "core/PathText.h"

namespace qv {

std::vector<std::int32_t> DeliveredWhileAway(Platform& p, const std::vector<RecordedTarget>& pending) {
  std::vector<std::int32_t> delivered;
  for (const auto& row : pending) {
    if (row.id <= 0 || IsBlank(row.file)) continue;
    if (!p.files.GetFileInfo(row.file)) continue;
    // Still arriving when the program ended, and never finished since.
    if (p.files.GetFileInfo(TransferTempName(row.file))) continue;
    delivered.push_back(row.id);
  }
  return delivered;
}

}  // namespace qv
