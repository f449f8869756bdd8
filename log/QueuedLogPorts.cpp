#include "log/QueuedLogPorts.h"

#include <exception>
#include <thread>

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

// What the database layer said, for the journal; its messages are ASCII.
Text ErrorText(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Text text;
    for (const char* c = e.what(); *c; ++c) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return text;
  } catch (...) {
  }
  return {};
}

}  // namespace

bool QueuedLogPorts::IsOpen() { return offers_ && offers_->IsOpen(); }

std::int32_t QueuedLogPorts::RealId(std::int32_t id) const {
  if (id >= 0) return id;
  const auto it = realIds_.find(id);
  return it == realIds_.end() ? 0 : it->second.id;
}

void QueuedLogPorts::ForgetOldIdsLocked() {
  if (ticks_) {
    const std::uint32_t now = ticks_();
    std::erase_if(realIds_, [now](const auto& entry) { return now - entry.second.at >= kProvisionalIdKeepMs; });
  }
  while (realIds_.size() > kProvisionalIdsKept) realIds_.erase(std::prev(realIds_.end()));
  provisionalCount_ = realIds_.size();
}

void QueuedLogPorts::Failed(const std::exception_ptr& error) {
  failedAt_ = ticks_ ? ticks_() : 0;
  journal_->Pause(PauseCause::ReceiveLog, ErrorText(error));
}

void QueuedLogPorts::Answered() {
  // A pause left by a read that failed ends here too; while statements wait,
  // they end it once they are written.
  if (!waiting_.empty()) return;
  failedAt_.reset();
  journal_->Resume(PauseCause::ReceiveLog);
}

bool QueuedLogPorts::RetryDue() const {
  return !failedAt_ || !ticks_ || ticks_() - *failedAt_ >= kLogRetryPauseMs;
}

void QueuedLogPorts::Queue(Statement statement) {
  waiting_.push_back(std::move(statement));
  waitingCount_ = waiting_.size();
}

QueuedLogPorts::Drain QueuedLogPorts::WriteSliceLocked(bool onlyWhenDue) {
  if (waiting_.empty()) {
    ForgetOldIdsLocked();
    return Drain::Done;
  }
  if (onlyWhenDue && !RetryDue()) return Drain::Stopped;
  for (std::size_t written = 0; written < kLogDrainSlice && !waiting_.empty(); ++written) {
    try {
      waiting_.front()(*this);
    } catch (...) {
      Failed(std::current_exception());
      return Drain::Stopped;
    }
    waiting_.pop_front();
    waitingCount_ = waiting_.size();
  }
  // The log answers: the next slice need not wait for a pause.
  failedAt_.reset();
  provisionalCount_ = realIds_.size();
  if (!waiting_.empty()) return Drain::More;
  // Only now: a statement that waited may have used any of them.
  ForgetOldIdsLocked();
  journal_->Resume(PauseCause::ReceiveLog);
  return Drain::Done;
}

QueuedLogPorts::Drain QueuedLogPorts::WriteAllInSlices(bool onlyWhenDue, bool giveWay) {
  for (;;) {
    Drain drain;
    {
      std::lock_guard lock(mutex_);
      drain = WriteSliceLocked(onlyWhenDue);
    }
    if (drain != Drain::More) return drain;
    // A worker waits for the lock: it writes a slice itself before its own
    // statement, and the next scan tick takes the drain up again. The lock is
    // not fair: a drain that went on could take it back first, slice after
    // slice.
    if (giveWay && contenders_ > 0) return drain;
    std::this_thread::yield();
  }
}

std::unique_lock<std::recursive_mutex> QueuedLogPorts::TakeTurn() {
  ++contenders_;
  std::unique_lock lock(mutex_);
  --contenders_;
  return lock;
}

bool QueuedLogPorts::WriteWaiting() {
  std::lock_guard lock(mutex_);
  return WriteSliceLocked() == Drain::Done;
}

bool QueuedLogPorts::StartWritingWaiting(IThreads& threads, std::function<void()> written) {
  {
    // A worker's statement may hold the lock for a busy time-out: the
    // window's thread does not wait for it, and tries at a later tick.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || waiting_.empty() || !RetryDue()) return false;
  }
  if (writerRunning_.exchange(true)) return false;
  auto self = shared_from_this();
  try {
    threads.Start([self, written = std::move(written)] {
      bool all = false;
      try {
        all = self->WriteAllInSlices(true, true) == Drain::Done;
      } catch (...) {
        // The statements themselves never raise; the journal would have it.
      }
      self->writerRunning_ = false;
      if (!all || !written) return;
      try {
        written();
      } catch (...) {
        // What the records show is refreshed at the next change.
      }
    });
  } catch (...) {
    writerRunning_ = false;
    return false;
  }
  return true;
}

std::size_t QueuedLogPorts::Waiting() const { return waitingCount_; }

std::size_t QueuedLogPorts::WriteWaitingAtExit(IThreads& threads, IClock& clock, std::uint32_t boundMs) {
  if (waitingCount_ == 0) return 0;
  // The try runs on a worker: a statement on a log another program holds
  // answers only after the busy time-out, longer than the exit may wait.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto self = shared_from_this();
  try {
    threads.Start([self, ended] {
      try {
        self->WriteAllInSlices(false, false);
      } catch (...) {
        // The statements themselves never raise; what waits is counted.
      }
      *ended = true;
    });
  } catch (...) {
    return waitingCount_;
  }
  const std::uint32_t began = clock.GetTickCount();
  while (!*ended && clock.GetTickCount() - began < boundMs) clock.Sleep(kExitWriteLookMs);
  return waitingCount_;
}

void QueuedLogPorts::Run(Statement statement) {
  const auto lock = TakeTurn();
  Queue(std::move(statement));
  WriteSliceLocked();
}

std::int32_t QueuedLogPorts::InsertOffer(const Text& qq, const Text& nick, const Text& name) {
  return InsertRow(qq, nick, name, std::nullopt);
}

std::int32_t QueuedLogPorts::InsertOfferAt(const Text& qq, const Text& nick, const Text& name,
                                           const LocalTime& foundAt) {
  return InsertRow(qq, nick, name, foundAt);
}

std::int32_t QueuedLogPorts::InsertRow(const Text& qq, const Text& nick, const Text& name,
                                       const std::optional<LocalTime>& foundAt) {
  const auto insert = [qq, nick, name, foundAt](IOfferLog& offers) {
    return foundAt ? offers.InsertOfferAt(qq, nick, name, *foundAt) : offers.InsertOffer(qq, nick, name);
  };
  const auto lock = TakeTurn();
  if (WriteSliceLocked() == Drain::Done && RetryDue()) {
    try {
      const std::int32_t id = insert(*offers_);
      Answered();
      return id;
    } catch (...) {
      Failed(std::current_exception());
    }
  }
  // The row is written with the statements that wait; until then the offer
  // and its later statements go by this ID.
  const std::int32_t provisional = nextProvisional_--;
  Queue([provisional, insert](QueuedLogPorts& self) {
    const std::int32_t id = insert(*self.offers_);
    self.realIds_[provisional] = {id, self.ticks_ ? self.ticks_() : 0};
  });
  return provisional;
}

std::vector<EarlierOffer> QueuedLogPorts::FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name,
                                                                int limit) {
  const auto lock = TakeTurn();
  // A backlog still waiting after this slice may hold the row looked for:
  // the offer is then resumed as without a known target.
  WriteSliceLocked();
  try {
    auto found = offers_->FindUnfinishedTargets(qq, nick, name, limit);
    Answered();
    return found;
  } catch (...) {
    // Resumed without a known target: the client still writes where it
    // wrote before, and the offer is not held up.
    journal_->Pause(PauseCause::ReceiveLog, ErrorText(std::current_exception()));
    return {};
  }
}

void QueuedLogPorts::SetTarget(std::int32_t id, const Text& path, const Text& file) {
  Run([id, path, file](QueuedLogPorts& self) { self.targets_->SetTarget(self.RealId(id), path, file); });
}

void QueuedLogPorts::MarkReceived(std::int32_t id) {
  Run([id](QueuedLogPorts& self) {
    if (const std::int32_t real = self.RealId(id)) self.targets_->MarkReceived(real);
  });
}

void QueuedLogPorts::MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt) {
  Run([id, receivedAt](QueuedLogPorts& self) {
    if (const std::int32_t real = self.RealId(id)) self.targets_->MarkReceivedAt(real, receivedAt);
  });
}

void QueuedLogPorts::RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) {
  Run([id, tries, givenUp, reason](QueuedLogPorts& self) {
    self.targets_->RecordFailure(self.RealId(id), tries, givenUp, reason);
  });
}

void QueuedLogPorts::AddNote(std::int32_t id, const Text& note) {
  Run([id, note](QueuedLogPorts& self) { self.targets_->AddNote(self.RealId(id), note); });
}

}  // namespace quorvel
