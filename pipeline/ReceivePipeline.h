#pragma once
// The receiving workers' wiring: the receive log, shared by the form and every
// worker, the offer search over it, and the save automation behind the search.
// Portable: Quorvel.exe and the native tests run this one wiring; it never
// includes the Windows headers, whose accessibility macros collide with the
// portable accessibility names.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/discovery/ClientScan.h"
#include "core/discovery/UnsavedOfferRows.h"
#include "core/form/ReceiveLogNotice.h"
#include "core/records/SharedRecords.h"
#include "core/watching/DeliveredWhileAway.h"
#include "platform/Platform.h"

namespace quorvel {
class ICodePage;
class LeftBehindWatch;
struct OfferSearchServices;
struct SaveServices;
class QueuedLogPorts;
class ReceiveLog;
class ReceiveLogKeys;
class WindowScanner;
}  // namespace quorvel

namespace quorvel {

// What the wiring's long-lived containers hold now, for a long run to tell
// that none only grows; read-only.
struct PipelineSizes {
  std::size_t searchThreadList = 0;  // SharedState::offerSearchThreads
  std::size_t batchesSentBack = 0;
  std::size_t journalEntries = 0;
  std::size_t journalHolding = 0;
  std::size_t waitingStatements = 0;
  std::size_t unsavedRows = 0;
  std::size_t roleTexts = 0;
  std::size_t claims = 0;
  std::size_t watchedTransfers = 0;
  std::size_t waitingSearches = 0;
  std::size_t waitingPopups = 0;
};

class ReceivePipeline {
 public:
  ReceivePipeline();
  ~ReceivePipeline();
  ReceivePipeline(const ReceivePipeline&) = delete;
  ReceivePipeline& operator=(const ReceivePipeline&) = delete;

  // Opens the log in the data folder with the user's key (log/LogKey.h) and
  // builds the scanner over it; why the log did not open, or none (the
  // workers then keep no rows until it does). refreshRecords runs on the main
  // thread; codePage reads the settings file's LogPassword.
  std::optional<quorvel::LogOpenFailure> Open(quorvel::Platform& platform, std::shared_ptr<quorvel::SharedState> shared,
                                         const quorvel::Text& appData, quorvel::HWnd mainWindow,
                                         std::function<void()> refreshRecords, quorvel::ICodePage& codePage);
  // A log that did not open, tried again in place; with a name, its file is
  // first kept under that name beside a fresh log (ReceiveLogKeys).
  std::optional<quorvel::LogOpenFailure> Reopen(const std::optional<quorvel::Text>& asideName);

  const std::shared_ptr<quorvel::ReceiveLog>& Log() const { return log_; }
  // The workers' statements waiting for the log; none before Open.
  const std::shared_ptr<quorvel::QueuedLogPorts>& WaitingStatements() const { return queued_; }
  // The scan timer's tick, which also marks rows left behind that are now
  // complete; nothing before Open. What the tick saw of the client.
  quorvel::ClientScan ScanTick(const quorvel::Text& scanIntervalText,
                                 const std::function<void(std::uint32_t)>& setInterval);
  void ChatWindowNotify(const quorvel::AppNotifyMessage& msg);
  // None before Open but the shared records'.
  PipelineSizes Sizes() const;
  // A save batch or the completion watcher has a transfer under way: the
  // scheduled shutdown waits for it.
  bool TransfersBeingWritten() const;

 private:
  // Rows an earlier run left unfinished (it was ended before marking them):
  // those with a target are watched by a worker until it stands complete or
  // their wait ends, and those not begun are kept for their offers, which
  // this run may find again.
  void TakeOverRowsLeftBehind(quorvel::Platform& platform);
  // The client ended: the offers it showed and this run had not saved come
  // back in the windows of its next start, and keep their rows there.
  void KeepRowsOfEndedClient(quorvel::Platform& platform);
  // For a worker: has the main thread reload the records; none before Open.
  std::function<void()> RefreshFromWorker() const;
  std::optional<quorvel::LogOpenFailure> Failure() const;

  quorvel::Text appData_;
  quorvel::Platform* platform_ = nullptr;
  std::function<void()> refreshRecords_;
  std::shared_ptr<quorvel::LeftBehindWatch> leftBehind_;
  std::shared_ptr<quorvel::UnsavedOfferRows> unsaved_;
  std::unique_ptr<quorvel::ReceiveLogKeys> keys_;
  std::shared_ptr<quorvel::ReceiveLog> log_;
  std::shared_ptr<quorvel::QueuedLogPorts> queued_;  // the workers' statements, kept while the log fails
  std::unique_ptr<quorvel::WindowScanner> scanner_;
  // Held here too only to tell their sizes.
  std::shared_ptr<quorvel::SharedState> shared_;
  std::shared_ptr<const quorvel::SaveServices> save_;
  std::shared_ptr<const quorvel::OfferSearchServices> offers_;
};

}  // namespace quorvel
