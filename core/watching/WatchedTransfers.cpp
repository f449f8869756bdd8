/*
 * Hands transfers and client error boxes from the save stage to the one watcher thread, with a
 * single mutex over both queues and the running flag. Add queues a transfer and tells the caller
 * whether to start the thread; TakeNew empties the queue and, in the same locked step, decides
 * whether the thread goes on. A transfer therefore cannot slip in between the last look and the
 * stop.
 */
#include "core/watching/WatchedTransfers.h"

#include <utility>

namespace quorvel {

bool WatchedTransfers::Add(WatchedTransfer transfer) {
  std::lock_guard lock(mutex_);
  incoming_.push_back(std::move(transfer));
  if (running_) return false;
  running_ = true;
  return true;
}

bool WatchedTransfers::TakeNew(std::vector<WatchedTransfer>& into, std::size_t stillWatching) {
  std::lock_guard lock(mutex_);
  for (auto& t : incoming_) into.push_back(std::move(t));
  incoming_.clear();
  // The whole of into is counted, so it must come in empty or without transfers already in
  // stillWatching.
  watching_ = stillWatching + into.size();
  if (watching_ == 0) running_ = false;
  return running_;
}

std::vector<WatchedTransfer> WatchedTransfers::ThreadNotStarted() {
  std::lock_guard lock(mutex_);
  running_ = false;
  return std::exchange(incoming_, {});
}

std::size_t WatchedTransfers::Count() const {
  std::lock_guard lock(mutex_);
  return incoming_.size() + watching_;
}

namespace {

// Boxes come one per failed save; more than this between two rounds of the
// watcher (a tenth of a second apart) is a client gone wrong.
constexpr std::size_t kNotedBoxesLimit = 64;

}  // namespace

void WatchedTransfers::NoteClientBox(HWnd chat, Text said, std::uint32_t tick) {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  // When full, the oldest box makes room for the new one.
  if (boxes_.size() >= kNotedBoxesLimit) boxes_.erase(boxes_.begin());
  boxes_.push_back({chat, std::move(said), tick});
}

std::vector<WatchedTransfers::ClientBox> WatchedTransfers::TakeClientBoxes() {
  std::lock_guard lock(mutex_);
  return std::exchange(boxes_, {});
}

bool TransfersBeingWritten(SharedState& shared, const WatchedTransfers& transfers) {
  if (transfers.Count() > 0) return true;
  // The lock, if gained, is released on return, so the answer holds for that moment only.
  std::unique_lock save(shared.saveLock, std::try_to_lock);
  return !save.owns_lock();
}

}  // namespace quorvel
