#pragma once
// The transfers handed to the completion watcher. The save stage adds each
// confirmed save; the one watcher thread takes them over and runs while it
// has any, so a burst of files costs one thread, not one each.
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/naming/TargetClaims.h"
#include "core/records/SharedRecords.h"
#include "core/watching/TargetArrival.h"

namespace quorvel {

struct WatchedTransfer {
  Offer record;                             // the watcher's own copy of the offer
  std::shared_ptr<const RunConfiguration> config;  // the run it was saved in: its replies
  TargetBefore before;                          // what stood at the target before the save
  TargetClaims::Claim claim;                    // keeps the target from being given out again
  std::uint32_t handedOverTick = 0;
};

class WatchedTransfers {
 public:
  // True when no watcher thread runs: the caller starts one, which counts as
  // running from now on.
  bool Add(WatchedTransfer transfer);
  // The watcher thread takes what came since it last asked. With nothing new
  // and none of its own left (stillWatching 0) it stops running: false, and
  // the thread ends; a later Add starts another.
  bool TakeNew(std::vector<WatchedTransfer>& into, std::size_t stillWatching);
  // The thread could not be started: what waits for it, for the caller to
  // release.
  std::vector<WatchedTransfer> ThreadNotStarted();
  // Transfers handed over and not decided yet.
  std::size_t Count() const;

  // An error box of the client that the save stage met while saving another
  // offer of the chat, and read at tick: what it said goes to the watcher,
  // which decides the transfer whose offered name it holds among those
  // handed over by then (a later try of the same offer is not what the box
  // was about). A box is closed only once read, so that a late box about one
  // file never fails another. With no watcher running nothing is watched
  // that the box could be about, and it is dropped.
  struct ClientBox {
    HWnd chat = 0;
    Text said;
    std::uint32_t tick = 0;
  };
  void NoteClientBox(HWnd chat, Text said, std::uint32_t tick);
  // The boxes noted since the watcher last asked, oldest first.
  std::vector<ClientBox> TakeClientBoxes();

 private:
  mutable std::mutex mutex_;
  std::vector<WatchedTransfer> incoming_;
  std::vector<ClientBox> boxes_;
  std::size_t watching_ = 0;  // the thread's own, as of its last TakeNew
  bool running_ = false;
};

// Whether a transfer is being written now: a save batch runs (it holds
// saveLock), or the completion watcher has transfers not decided yet. The
// scheduled shutdown waits while it is so. Asked on the main thread; takes
// saveLock only to try it.
bool TransfersBeingWritten(SharedState& shared, const WatchedTransfers& transfers);

}  // namespace quorvel
