#include "core/watching/DeliveredWhileAway.h"

#include <utility>

#include "core/naming/PathText.h"
#include "core/watching/ReceivedFileMark.h"

namespace quorvel {
namespace {

bool StandsOnDisk(Platform& p, const Text& file) { return p.files.GetFileInfo(file).has_value(); }
bool Arriving(Platform& p, const Text& file) { return StandsOnDisk(p, TransferTempName(file)); }

}  // namespace

bool TargetBegun(Platform& p, const Text& file) {
  return !IsBlank(file) && (StandsOnDisk(p, file) || Arriving(p, file));
}

TransfersLeftBehind::TransfersLeftBehind(std::vector<RecordedTarget> rows) : rows_(std::move(rows)) {
  std::erase_if(rows_, [](const RecordedTarget& row) { return row.id <= 0 || IsBlank(row.file); });
}

std::vector<std::int32_t> TransfersLeftBehind::TakeDelivered(Platform& p) {
  std::vector<std::int32_t> ids;
  for (const RecordedTarget& row : TakeDeliveredRows(p)) ids.push_back(row.id);
  return ids;
}

std::vector<RecordedTarget> TransfersLeftBehind::TakeDeliveredRows(Platform& p) {
  std::vector<RecordedTarget> delivered;
  std::erase_if(rows_, [&](const RecordedTarget& row) {
    if (StandsOnDisk(p, row.file) && !Arriving(p, row.file)) {
      delivered.push_back(row);
      return true;
    }
    // Only a transfer the client is still writing can end without the
    // program. A target never written is an offer that was never accepted,
    // and may be found and saved again under another target.
    return !Arriving(p, row.file);
  });
  return delivered;
}

int MarkDeliveredRows(Platform& p, TransfersLeftBehind& rows, ITargetLog& log) {
  int marked = 0;
  for (const RecordedTarget& row : rows.TakeDeliveredRows(p)) {
    const auto note = MarkReceivedFromChat(p, row.file, row.qq, row.nick);
    log.MarkReceived(row.id);
    if (note) log.AddNote(row.id, *note);
    ++marked;
  }
  return marked;
}

}  // namespace quorvel
