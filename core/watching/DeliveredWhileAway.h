#pragma once
// Transfers that ended while the program was not watching them: it was ended
// (killed, or the PC switched off) between recording a target and marking its
// row. The client goes on receiving without the program, and an offer it has
// accepted is no longer shown in the chat, so no later scan finds it again.
// Such rows are marked received once their target is complete on disk: at
// the next start, and on every scan after it for those still arriving then.
#include <cstdint>
#include <vector>

#include "core/watching/TargetLog.h"
#include "platform/Platform.h"

namespace quorvel {

// A row that is not marked received and has its target recorded.
struct RecordedTarget {
  RecordedTarget() = default;
  RecordedTarget(std::int32_t id, Text file, Text qq = {}, Text nick = {})
      : id(id), file(std::move(file)), qq(std::move(qq)), nick(std::move(nick)) {}
  std::int32_t id = 0;
  Text file;
  // The chat it came from, for the file's mark of origin.
  Text qq;
  Text nick;
};

// Whether the client has begun writing this target: something stands at it
// or at its temporary name. A row whose target it never began was ended
// before the client took the offer, which it still shows.
bool TargetBegun(Platform& p, const Text& file);

// The rows an earlier run left unfinished, kept while the client is writing
// their targets. A row is complete when something (file or folder) stands at
// its target and the client's temporary file for it is gone. A recorded
// target was free, with its temporary name, when the client was told to save
// there, so whatever stands there now is what it delivered. Used on one
// thread only.
class TransfersLeftBehind {
 public:
  TransfersLeftBehind() = default;
  explicit TransfersLeftBehind(std::vector<RecordedTarget> rows);
  // The rows complete now, each handed out once; kept are those still
  // arriving, dropped those with neither target nor temporary file.
  std::vector<std::int32_t> TakeDelivered(Platform& p);
  // The same rows whole.
  std::vector<RecordedTarget> TakeDeliveredRows(Platform& p);
  bool Empty() const { return rows_.empty(); }

 private:
  std::vector<RecordedTarget> rows_;
};

// The rows complete now, as the completion watcher ends a watch: each file
// marked as from its chat (ReceivedFileMark.h), then its row marked received,
// with a note when the mark failed. How many rows were marked; a failing
// statement raises.
int MarkDeliveredRows(Platform& p, TransfersLeftBehind& rows, ITargetLog& log);

}  // namespace quorvel
