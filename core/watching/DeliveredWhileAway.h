#pragma once
// Transfers that ended while the program was not watching them: it was ended
// (killed, or the PC switched off) between recording a target and marking its
// row. The client goes on receiving without the program, and an offer it has
// accepted is no longer shown in the chat, so no later scan finds it again.
// Such rows are watched from the next start until their target stands
// complete on disk, and then marked received; one of which nothing arrives
// in time is given up with a reason the user reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/discovery/UnsavedOfferRows.h"
#include "core/naming/TargetClaims.h"
#include "core/watching/TargetArrival.h"
#include "core/watching/TargetLog.h"
#include "platform/Platform.h"

namespace quorvel {

// How long a row whose target is recorded, but of which nothing stands, is
// waited for after the start: the client may take the transfer up again
// once it is back (a folder came 5 s after a restart), or the offer was
// never accepted and shows again, when an offer of this run takes the row.
inline constexpr std::uint32_t kLeftBehindWaitMs = 60 * 60 * 1000;
// How long a folder must stay unchanged to count complete: the client
// creates it first and fills it file by file, with pauses between them, and
// a temporary file inside that no longer grows is the sender's own.
inline constexpr std::uint32_t kLeftBehindQuietMs = 10 * 1000;
// The reason of a row given up after kLeftBehindWaitMs.
inline constexpr char16_t kNeverArrivedReason[] = u"程序重新启动后一小时内没有收到该文件";

// A row that is not marked received and has its target recorded.
struct RecordedTarget {
  RecordedTarget() = default;
  RecordedTarget(std::int32_t id, Text file, Text qq = {}, Text nick = {}, int tries = 0)
      : id(id), file(std::move(file)), qq(std::move(qq)), nick(std::move(nick)), tries(tries) {}
  std::int32_t id = 0;
  Text file;
  // The chat it came from, for the file's mark of origin.
  Text qq;
  Text nick;
  int tries = 0;  // failed tries so far
};

// Whether the client has begun writing this target: something stands at it
// or at its temporary name.
bool TargetBegun(Platform& p, const Text& file);

// Whether the start watches an unfinished row with this target, stamped
// rowDate: one the client has begun, or one of the day before now of which
// nothing stands yet (the client may take it up again once it is back). An
// older one that never began is no transfer still to come.
bool WatchedAfterStart(Platform& p, const Text& file, const Text& rowDate, const LocalTime& now, int tries = 0);

// The rows an earlier run left unfinished, looked at until each is decided.
// A recorded target was free, with its temporary name, when the client was
// told to save there, and is held from this run's other offers while it is
// watched (claims), so whatever stands there complete is what the client
// delivered: a file once its temporary file is gone; a folder, or a file the
// client writes under its own temporary name, once it has not changed for
// kLeftBehindQuietMs. Used on one thread at a time.
class TransfersLeftBehind {
 public:
  struct Decided {
    std::vector<RecordedTarget> delivered;
    std::vector<RecordedTarget> neverArrived;  // nothing stood after kLeftBehindWaitMs
  };

  TransfersLeftBehind() = default;
  // The wait for the rows begins at the first look. With claims, their
  // targets are claimed until they are decided.
  explicit TransfersLeftBehind(std::vector<RecordedTarget> rows, std::shared_ptr<TargetClaims> claims = nullptr);
  TransfersLeftBehind(TransfersLeftBehind&&) = default;
  TransfersLeftBehind& operator=(TransfersLeftBehind&&) = default;

  // One look at the disk at tick now; each row decided is handed out once.
  // A row that an offer of this run took (unsaved) leaves undecided: that
  // offer decides it.
  Decided Look(Platform& p, std::uint32_t now, UnsavedOfferRows* unsaved = nullptr);
  // The IDs of the rows delivered at a look at the clock's tick.
  std::vector<std::int32_t> TakeDelivered(Platform& p);
  bool Empty() const { return rows_.empty(); }

 private:
  struct Watched {
    RecordedTarget row;
    TargetClaims::Claim claim;
    std::optional<FolderContent> seen;  // a folder's content at its last change
    std::uint32_t seenSince = 0;
    // The client's temporary file at its last change: one that stands still
    // for the whole wait was left by a client that ended mid-transfer.
    std::optional<FileInfo> temp;
    std::uint32_t tempSince = 0;
  };
  std::vector<Watched> rows_;
  std::optional<std::uint32_t> since_;  // the tick of the first look
};

// One look whose decisions are written, as the completion watcher ends a
// watch: each delivered file marked as from its chat (ReceivedFileMark.h),
// then its row marked received, with a note when the mark failed; a row
// waited for in vain recorded as given up. A row an offer of this run has
// taken meanwhile is left to it, and one decided here no offer takes
// (unsaved). How many rows were written; a failing statement raises.
int MarkDeliveredRows(Platform& p, TransfersLeftBehind& rows, ITargetLog& log, UnsavedOfferRows* unsaved = nullptr);

}  // namespace quorvel
