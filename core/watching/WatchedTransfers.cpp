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

void WatchedTransfers::NoteClientBox(HWnd chat, Text said) {
  std::lock_guard lock(mutex_);
  boxes_.emplace_back(chat, std::move(said));
}

std::vector<std::pair<HWnd, Text>> WatchedTransfers::TakeClientBoxes() {
  std::lock_guard lock(mutex_);
  return std::exchange(boxes_, {});
}

}  // namespace quorvel
