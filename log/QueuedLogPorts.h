#pragma once
// The receive log as the receiving workers use it, for a log that may fail
// while the program runs (its disk full, the file held by another program
// past the busy time-out). A statement that fails never stops receiving: it
// is kept, in order with every statement after it, and run again once the
// log answers; the offer goes on to be saved meanwhile. A new row that could
// not be written gets a provisional ID below 0, which the later statements
// about it use and which becomes the real ID when the row is written.
//
// A log held by another program answers each statement only after its busy
// time-out (seconds): once a statement failed, the log is tried again only
// after kLogRetryPauseMs, and the statements meanwhile wait without a try, so
// that the workers are not held up by it; the window's thread never tries it
// itself, but has a worker try (StartWritingWaiting).
//
// After a long outage the statements that wait are written in slices of
// kLogDrainSlice, the lock let go between slices: a worker's own statement
// or read then waits for one slice at most, never for the whole backlog (each
// statement is a commit of its own, synchronised to the disk), and the scan
// tick's drain gives way to it.
//
// While statements wait, receiving's journal holds a pause of the receive log
// (shown once in the window and the tray tip); it passes when they are
// written, or when the log answers a statement of its own after a read
// failed. At an orderly exit the statements that wait are tried once more, the
// window waiting at most kExitWriteBoundMs for it (WriteWaitingAtExit); those
// still waiting then are lost: the files stand all the same, and rows of the
// offers found again are written then.
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/discovery/OfferLog.h"
#include "core/records/ReceivingJournal.h"
#include "core/watching/TargetLog.h"
#include "platform/IClock.h"
#include "platform/IThreads.h"

namespace quorvel {

inline constexpr std::uint32_t kLogRetryPauseMs = 10000;
// How many waiting statements one call writes before it lets go of the lock.
inline constexpr std::size_t kLogDrainSlice = 16;
// How long a provisional ID still leads to its row once the row is written:
// the offer that holds it uses it for its last statements (the watcher's
// success, a retry's failure) within hours. A statement that comes later by
// a forgotten ID changes nothing, as for an ID of no row.
inline constexpr std::uint32_t kProvisionalIdKeepMs = 2u * 24u * 60u * 60u * 1000u;
// And at most this many are remembered, the newest, whatever the tick count.
inline constexpr std::size_t kProvisionalIdsKept = 1024;
// How long an orderly exit waits for the last try at the statements that
// wait: a log that answers again writes them in far less, and one held by
// another program would keep each statement for its busy time-out (5 s).
inline constexpr std::uint32_t kExitWriteBoundMs = 2000;
// How often the exit looks whether that try has ended.
inline constexpr std::uint32_t kExitWriteLookMs = 50;

class QueuedLogPorts : public IOfferLog, public ITargetLog, public std::enable_shared_from_this<QueuedLogPorts> {
 public:
  // offers and targets are the log itself (usually one LogPorts). ticks: the
  // tick count (IClock::GetTickCount) by which retries are paced; none: the
  // log is tried again at every statement.
  QueuedLogPorts(std::shared_ptr<IOfferLog> offers, std::shared_ptr<ITargetLog> targets,
                 std::shared_ptr<ReceivingJournal> journal, std::function<std::uint32_t()> ticks = {})
      : offers_(std::move(offers)),
        targets_(std::move(targets)),
        journal_(std::move(journal)),
        ticks_(std::move(ticks)) {}

  bool IsOpen() override;
  std::int32_t InsertOffer(const Text& qq, const Text& nick, const Text& name) override;
  // A row written late keeps the moment its offer was found.
  std::int32_t InsertOfferAt(const Text& qq, const Text& nick, const Text& name, const LocalTime& foundAt) override;
  std::vector<EarlierOffer> FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name,
                                                  int limit) override;
  void SetTarget(std::int32_t id, const Text& path, const Text& file) override;
  void MarkReceived(std::int32_t id) override;
  // A receipt written late keeps the moment the file came.
  void MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt) override;
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) override;
  void AddNote(std::int32_t id, const Text& note) override;

  // Runs the statements that wait, if any, at most kLogDrainSlice of them;
  // the scan tick's worker calls it until none waits, so that they are
  // written even while no offer comes. True when none waits.
  bool WriteWaiting();
  // The scan tick's, on the window's thread: when statements wait and a try
  // is due, a worker of threads runs WriteWaiting, and then written when they
  // are all written. At most one such worker runs at a time. True when one
  // was started. Only for ports owned by a shared_ptr.
  bool StartWritingWaiting(IThreads& threads, std::function<void()> written);
  // How many statements wait; never waits for a statement that runs.
  std::size_t Waiting() const;
  // How many provisional IDs are remembered with their rows; never waits.
  std::size_t ProvisionalIds() const { return provisionalCount_; }
  // At an orderly exit, on the window's thread: a worker of threads tries the
  // statements that wait once more, due or not, and the window waits for it
  // at most boundMs on clock. How many statements still wait then (lost with
  // the program); 0 at once when none waits. Only for ports owned by a
  // shared_ptr.
  std::size_t WriteWaitingAtExit(IThreads& threads, IClock& clock, std::uint32_t boundMs = kExitWriteBoundMs);

 private:
  // One statement; given the log and the provisional IDs made real so far.
  using Statement = std::function<void(QueuedLogPorts& self)>;
  // Runs the statement after those that wait, or keeps it when the log fails.
  void Run(Statement statement);
  enum class Drain { Done, More, Stopped };  // none waits; a slice written, more wait; failed or not due
  // One slice of what waits; mutex_ held; due: only once the pause after a
  // failure is over.
  Drain WriteSliceLocked(bool onlyWhenDue = true);
  // Slices until none waits or one stops, mutex_ let go between them;
  // giveWay: also ended when a worker waits for mutex_ (TakeTurn).
  Drain WriteAllInSlices(bool onlyWhenDue, bool giveWay);
  // mutex_ for a worker's statement or read, counted while it waits for it.
  std::unique_lock<std::recursive_mutex> TakeTurn();
  void ForgetOldIdsLocked();  // mutex_ held, no statement waiting
  void Queue(Statement statement);  // mutex_ held
  void Failed(const std::exception_ptr& error);  // mutex_ held
  void Answered();  // mutex_ held: a statement put to the log itself succeeded
  bool RetryDue() const;  // mutex_ held
  std::int32_t RealId(std::int32_t id) const;  // mutex_ held

  std::atomic<bool> writerRunning_{false};  // a worker of StartWritingWaiting
  std::atomic<int> contenders_{0};  // workers waiting in TakeTurn
  // A new row, stamped with foundAt when given, else when it is written.
  std::int32_t InsertRow(const Text& qq, const Text& nick, const Text& name, const std::optional<LocalTime>& foundAt);

  std::shared_ptr<IOfferLog> offers_;
  std::shared_ptr<ITargetLog> targets_;
  std::shared_ptr<ReceivingJournal> journal_;
  // Held while a statement runs, so that statements keep their order; the
  // log's own lock is taken inside it, and nothing else is.
  mutable std::recursive_mutex mutex_;
  std::deque<Statement> waiting_;
  std::atomic<std::size_t> waitingCount_{0};  // waiting_.size(), read without the lock
  struct Written {
    std::int32_t id;
    std::uint32_t at;  // the tick it was written at
  };
  std::map<std::int32_t, Written> realIds_;  // provisional -> written; the oldest last
  std::atomic<std::size_t> provisionalCount_{0};  // realIds_.size()
  std::int32_t nextProvisional_ = -1;
  std::function<std::uint32_t()> ticks_;
  std::optional<std::uint32_t> failedAt_;  // the tick of the last failed statement
};

}  // namespace quorvel
