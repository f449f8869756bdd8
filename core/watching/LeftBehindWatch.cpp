#include "core/watching/LeftBehindWatch.h"

#include <utility>

namespace quorvel {

void LeftBehindWatch::Watch(std::vector<RecordedTarget> rows) {
  if (unsaved_)
    for (const RecordedTarget& row : rows) unsaved_->Watched(row.id);
  std::lock_guard hold(handOver_);
  next_ = std::move(rows);
  watching_ = true;
}

bool LeftBehindWatch::StartLook(std::function<void()> decided) {
  if (!watching_ || looking_.exchange(true)) return false;
  auto self = shared_from_this();
  try {
    platform_.threads.Start([self, decided = std::move(decided)] {
      if (self->Look() == 0 || !decided) return;
      try {
        decided();
      } catch (...) {
        // What the records show is refreshed at the next change.
      }
    });
  } catch (...) {
    looking_ = false;
    return false;
  }
  return true;
}

int LeftBehindWatch::LookOnce() noexcept { return looking_.exchange(true) ? 0 : Look(); }

int LeftBehindWatch::Look() noexcept {
  int decided = 0;
  try {
    {
      std::lock_guard hold(handOver_);
      if (next_) {
        rows_ = TransfersLeftBehind(std::move(*next_), claims_);
        next_.reset();
      }
    }
    if (log_) decided = MarkDeliveredRows(platform_, rows_, *log_, unsaved_.get());
  } catch (...) {
    // The ports keep a statement the log refused; anything else leaves the
    // rows for the next look.
  }
  {
    std::lock_guard hold(handOver_);
    if (!next_ && rows_.Empty()) watching_ = false;
  }
  looking_ = false;
  return decided;
}

}  // namespace quorvel
