#include "core/watching/DeliveredWhileAway.h"

#include <utility>

#include "core/naming/PathText.h"

namespace qv {
namespace {

bool Stands(Platform& p, const Text& file) { return p.files.GetFileInfo(file).has_value(); }
bool Arriving(Platform& p, const Text& file) { return Stands(p, TransferTempName(file)); }

}  // namespace

bool TargetBegun(Platform& p, const Text& file) {
  return !IsBlank(file) && (Stands(p, file) || Arriving(p, file));
}

TransfersLeftBehind::TransfersLeftBehind(std::vector<RecordedTarget> rows) : rows_(std::move(rows)) {
  std::erase_if(rows_, [](const RecordedTarget& row) { return row.id <= 0 || IsBlank(row.file); });
}

std::vector<std::int32_t> TransfersLeftBehind::TakeDelivered(Platform& p) {
  std::vector<std::int32_t> delivered;
  std::erase_if(rows_, [&](const RecordedTarget& row) {
    if (Stands(p, row.file) && !Arriving(p, row.file)) {
      delivered.push_back(row.id);
      return true;
    }
    // Only a transfer the client is still writing can end without the
    // program. A target never written is an offer that was never accepted,
    // and may be found and saved again under another target.
    return !Arriving(p, row.file);
  });
  return delivered;
}

}  // namespace qv
