#pragma once
// The chat windows that have an offer search waiting for receiveLock. While a
// walk hangs on a client that stopped answering, every scan tick announces the
// same windows again; one waiting search per window is enough to walk it once
// the lock is free, so further announcements of that window are dropped
// instead of piling up threads without end.
#include <mutex>
#include <set>

#include "platform/Types.h"

namespace quorvel {

class WaitingSearches {
 public:
  // False when a search for the window is already waiting.
  bool TryAdd(HWnd window);
  // The search took the lock (or ended without it).
  void Remove(HWnd window);
  bool Contains(HWnd window);
  std::size_t Count();

 private:
  std::mutex mutex_;
  std::set<HWnd> windows_;
};

}  // namespace quorvel
