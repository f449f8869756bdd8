#include "core/watching/DeliveredWhileAway.h"

#include <utility>

#include "core/naming/PathText.h"
#include "core/watching/ReceivedFileMark.h"
#include "platform/PathCase.h"

namespace quorvel {
namespace {

bool StandsOnDisk(Platform& p, const Text& file) { return p.files.GetFileInfo(file).has_value(); }

}  // namespace

bool TargetBegun(Platform& p, const Text& file) {
  return !IsBlank(file) && (StandsOnDisk(p, file) || StandsOnDisk(p, TransferTempName(file)));
}

bool WatchedAfterStart(Platform& p, const Text& file, const Text& rowDate, const LocalTime& now, int tries) {
  if (IsBlank(file)) return false;
  // A row whose try failed keeps its target for a "继续接收", which the client
  // writes there again; but the name was free for other offers since, and a
  // file standing there may be another's. Only a transfer the client still
  // writes (its temporary file stands) is this row's to watch.
  if (tries > 0) return StandsOnDisk(p, TransferTempName(file));
  return TargetBegun(p, file) || RecentEnoughToTakeOver(rowDate, now);
}

TransfersLeftBehind::TransfersLeftBehind(std::vector<RecordedTarget> rows, std::shared_ptr<TargetClaims> claims) {
  for (RecordedTarget& row : rows) {
    if (row.id <= 0 || IsBlank(row.file)) continue;
    Watched watched;
    if (claims) watched.claim = ClaimArrival(*claims, row.file);
    watched.row = std::move(row);
    rows_.push_back(std::move(watched));
  }
}

TransfersLeftBehind::Decided TransfersLeftBehind::Look(Platform& p, std::uint32_t now, UnsavedOfferRows* unsaved) {
  if (!since_) since_ = now;
  Decided decided;
  std::erase_if(rows_, [&](Watched& w) {
    const RecordedTarget& row = w.row;
    if (unsaved && unsaved->UsedThisRun(row.id)) return true;
    const auto standing = p.files.GetFileInfo(row.file);
    const Text temp = TransferTempName(row.file);
    // A file offered as "x.tmp" is written under its own name.
    const bool ownTempName = FoldPathCase(temp) == FoldPathCase(row.file);
    const auto tempInfo = ownTempName ? std::nullopt : p.files.GetFileInfo(temp);
    const bool arriving = tempInfo.has_value();
    // Differences of 32-bit ticks stay right across the 49.7-day wrap.
    if (arriving && (!w.temp || w.temp->size != tempInfo->size || w.temp->lastWriteTime != tempInfo->lastWriteTime)) {
      w.temp = tempInfo;
      w.tempSince = now;
    }
    const bool tempStalled = arriving && now - w.tempSince >= kLeftBehindWaitMs;
    if (tempStalled && (!standing || !standing->isDirectory)) {
      decided.neverArrived.push_back(row);
      return true;
    }
    if (!standing) {
      if (arriving || now - *since_ < kLeftBehindWaitMs) return false;
      decided.neverArrived.push_back(row);
      return true;
    }
    if (!standing->isDirectory && !ownTempName) {
      if (arriving) return false;
      decided.delivered.push_back(row);
      return true;
    }
    // The client fills a folder after creating it; only a content that has
    // stopped changing is all of it.
    const FolderContent content = standing->isDirectory
                                      ? ReadFolderContent(p, row.file).value_or(FolderContent{})
                                      : FolderContent{1, standing->size, standing->lastWriteTime, true};
    if (!w.seen || *w.seen != content) {
      w.seen = content;
      w.seenSince = now;
      return false;
    }
    if (now - w.seenSince < kLeftBehindQuietMs) return false;
    decided.delivered.push_back(row);
    return true;
  });
  return decided;
}

std::vector<std::int32_t> TransfersLeftBehind::TakeDelivered(Platform& p) {
  std::vector<std::int32_t> ids;
  for (const RecordedTarget& row : Look(p, p.clock.GetTickCount()).delivered) ids.push_back(row.id);
  return ids;
}

int MarkDeliveredRows(Platform& p, TransfersLeftBehind& rows, ITargetLog& log, UnsavedOfferRows* unsaved) {
  const TransfersLeftBehind::Decided decided = rows.Look(p, p.clock.GetTickCount(), unsaved);
  // An offer that took the row since the look decides it.
  const auto mine = [unsaved](const RecordedTarget& row) { return !unsaved || unsaved->Withdraw(row.id); };
  int written = 0;
  for (const RecordedTarget& row : decided.delivered) {
    if (!mine(row)) continue;
    const auto note = MarkReceivedFromChat(p, row.file, row.qq, row.nick);
    log.MarkReceived(row.id);
    if (note) log.AddNote(row.id, *note);
    ++written;
  }
  for (const RecordedTarget& row : decided.neverArrived) {
    if (!mine(row)) continue;
    log.RecordFailure(row.id, row.tries + 1, true, kNeverArrivedReason);
    ++written;
  }
  return written;
}

}  // namespace quorvel
