/*
 * A mutex-guarded set of windows; test and insert happen under one lock, so of two threads
 * announcing the same window only one gets true.
 */
#include "core/discovery/WaitingSearches.h"

namespace quorvel {

bool WaitingSearches::TryAdd(HWnd window) {
  std::lock_guard lock(mutex_);
  return windows_.insert(window).second;
}

void WaitingSearches::Remove(HWnd window) {
  std::lock_guard lock(mutex_);
  windows_.erase(window);
}

bool WaitingSearches::Contains(HWnd window) {
  std::lock_guard lock(mutex_);
  return windows_.count(window) != 0;
}

std::size_t WaitingSearches::Count() {
  std::lock_guard lock(mutex_);
  return windows_.size();
}

}  // namespace quorvel
