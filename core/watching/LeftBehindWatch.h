#pragma once
// The rows an earlier run left unfinished (DeliveredWhileAway.h), looked at
// on every scan tick by a worker, never by the window's thread: their
// statements go through the receiving workers' log ports, which keep them
// while the log fails (a log another program holds answers only after its
// busy time-out), so no row decided in a tick is lost to a failing log.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/discovery/UnsavedOfferRows.h"
#include "core/naming/TargetClaims.h"
#include "core/watching/DeliveredWhileAway.h"
#include "core/watching/TargetLog.h"
#include "platform/Platform.h"

namespace quorvel {

class LeftBehindWatch : public std::enable_shared_from_this<LeftBehindWatch> {
 public:
  // log: the workers' ports. unsaved: the rows offers of this run take,
  // which this watch then leaves to them. claims: the run's targets in use,
  // where the watched targets are held. Either may be none.
  LeftBehindWatch(Platform& platform, std::shared_ptr<ITargetLog> log, std::shared_ptr<UnsavedOfferRows> unsaved,
                  std::shared_ptr<TargetClaims> claims)
      : platform_(platform), log_(std::move(log)), unsaved_(std::move(unsaved)), claims_(std::move(claims)) {}

  // The rows left unfinished, read at the start or once the log opened
  // later: they replace those watched, from the next look on.
  void Watch(std::vector<RecordedTarget> rows);
  // The scan tick's, on the window's thread: when rows are watched and no
  // look runs, a worker of the platform looks once and then runs decided if
  // it decided a row. True when one was started. Only for a watch owned by a
  // shared_ptr.
  bool StartLook(std::function<void()> decided);
  // One look on this thread; how many rows it decided. Nothing escapes it.
  int LookOnce() noexcept;

 private:
  int Look() noexcept;  // looking_ taken by the caller, and given back

  Platform& platform_;
  std::shared_ptr<ITargetLog> log_;
  std::shared_ptr<UnsavedOfferRows> unsaved_;
  std::shared_ptr<TargetClaims> claims_;
  std::atomic<bool> looking_{false};  // a look runs, on a worker or a caller of LookOnce
  std::atomic<bool> watching_{false};  // rows are watched or wait to be
  std::mutex handOver_;  // guards next_ only: the window's thread never waits for a look
  std::optional<std::vector<RecordedTarget>> next_;
  TransfersLeftBehind rows_;  // the looking thread's only
};

}  // namespace quorvel
