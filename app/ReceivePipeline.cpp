/*
 * Opens the receive log and connects it to the scanner that looks for offers and to the workers
 * that save them. Open builds the whole chain, and the log, the queue in front of it and the
 * unsaved rows are then shared with those workers. Unfinished rows already in the log are sorted
 * into transfers that had begun and offers still worth taking up. After that, each ScanTick scans,
 * gets waiting rows written and marks delivered transfers. Before Open the other calls find null
 * members and do nothing.
 */
#include "app/ReceivePipeline.h"

#include "core/discovery/NameSearch.h"
#include "core/discovery/OfferLocator.h"
#include "core/discovery/OfferSearchThread.h"
#include "core/discovery/WindowScanner.h"
#include "core/saving/SaveAutomationThread.h"
#include "core/settings/LogPasswordSetting.h"
#include "core/watching/DeliveredWhileAway.h"
#include "core/watching/SaveServices.h"
#include "log/LogKey.h"
#include "log/LogLocation.h"
#include "log/LogOpenFailure.h"
#include "log/LogPorts.h"
#include "log/QueuedLogPorts.h"
#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"

namespace quorvel {

ReceivePipeline::ReceivePipeline() = default;
ReceivePipeline::~ReceivePipeline() = default;

// The platform and the code page are captured by reference in callbacks that outlive this call, so
// both must outlive the pipeline and its workers. A log that fails to open does not stop the
// set-up: the failure is returned at the end, and Reopen can try again on the same objects.
std::optional<qv::LogOpenFailure> ReceivePipeline::Open(qv::Platform& platform,
                                                        std::shared_ptr<qv::SharedState> shared,
                                                        const qv::Text& appData, qv::HWnd mainWindow,
                                                        std::function<void()> refreshRecords,
                                                        qv::ICodePage& codePage) {
  appData_ = appData;
  refreshRecords_ = refreshRecords;
  qv::IFileSystem& files = platform.files;
  keys_ = std::make_unique<qv::ReceiveLogKeys>(
      appData, [&files, &codePage, appData] { return qv::ReadLogPasswordSetting(files, codePage, appData); },
      platform.dataProtection, [&platform] { return platform.clock.Now(); },
      [&files](const qv::Text& path, const std::string& bytes) { return files.WriteFileAtomic(path, bytes); });
  std::shared_ptr<qv::ReceiveLog> log = keys_->Open();
  unsaved_ = std::make_shared<qv::UnsavedOfferRows>();
  auto direct = std::make_shared<qv::LogPorts>(log, unsaved_);
  // The workers' statements wait while the log fails, and receiving goes on.
  auto ports = std::make_shared<qv::QueuedLogPorts>(direct, direct,
                                                    std::shared_ptr<qv::ReceivingJournal>(shared, &shared->journal),
                                                    [&platform] { return platform.clock.GetTickCount(); });
  // ScanTick drains this same queue, the one the workers write to. Its journal pointer shares
  // ownership of the whole shared state, so the journal cannot go while the queue lives.
  queued_ = ports;

  // One cache serves the control locator, the offer listing and the offer search.
  auto roleTexts = std::make_shared<qv::RoleTextCache>();
  auto save = std::make_shared<const qv::SaveServices>(qv::SaveServices{
      platform, shared, ports,
      [&platform](qv::HWnd window, const std::set<qv::Text>& names) {
        return qv::ListedNamesInWindow(platform, window, names);
      },
      refreshRecords, std::make_shared<qv::TargetClaims>(),
      [&platform, roleTexts](qv::HWnd window) { return qv::LocateOfferControls(platform, *roleTexts, window); },
      [&platform, roleTexts](qv::HWnd window) { return qv::ListShownOffers(platform, *roleTexts, window); }});
  auto offers = std::make_shared<const qv::OfferSearchServices>(qv::OfferSearchServices{
      platform, shared, ports, std::make_shared<qv::SaveThreadStarter>(save), roleTexts,
      std::make_shared<qv::WaitingSearches>()});

  // Must be set before TakeOverRowsLeftBehind, which returns at once when log_ is null.
  log_ = log;
  platform_ = &platform;
  scanner_ = std::make_unique<qv::WindowScanner>(offers, mainWindow);
  TakeOverRowsLeftBehind(platform);
  return Failure();
}

// Sorts the unfinished rows. A row whose target file has begun counts as a transfer to follow,
// even if it was given up. One that has not begun is kept as an unsaved offer only if it was not
// given up and is recent enough; other rows are left alone.
void ReceivePipeline::TakeOverRowsLeftBehind(qv::Platform& platform) {
  if (!log_ || !log_->IsOpen()) return;
  std::vector<qv::RecordedTarget> saving;
  const qv::LocalTime now = platform.clock.Now();
  try {
    log_->ForEachRow(qv::RowScope::Unfinished, [&](const qv::ReceiveRow& row) {
      if (qv::TargetBegun(platform, row.file))
        saving.push_back({row.id, row.file, row.qq, row.nick});
      else if (!row.givenUp && qv::RecentEnoughToTakeOver(row.date, now))
        unsaved_->Add(row.id, row.qq, row.nick, row.name);
    });
  } catch (const std::exception&) {
    // A log that fails here fails again for the refresh, which shows it.
    return;
  }
  // Replaces the earlier list, and only after the whole log was read, so a read that throws leaves
  // the old list in place. The check right after it catches transfers that finished while the
  // program was not running.
  leftBehind_ = qv::TransfersLeftBehind(std::move(saving));
  MarkLeftBehindComplete(platform);
}

// Runs when a scan reports that a client process has ended. Unlike TakeOverRowsLeftBehind, it
// passes over rows whose target has begun and leaves leftBehind_ as it is.
void ReceivePipeline::KeepRowsOfEndedClient(qv::Platform& platform) {
  if (!log_ || !log_->IsOpen() || !unsaved_) return;
  const qv::LocalTime now = platform.clock.Now();
  try {
    log_->ForEachRow(qv::RowScope::Unfinished, [&](const qv::ReceiveRow& row) {
      if (!row.givenUp && !qv::TargetBegun(platform, row.file) && qv::RecentEnoughToTakeOver(row.date, now))
        unsaved_->Add(row.id, row.qq, row.nick, row.name);
    });
  } catch (const std::exception&) {
    // The offers then get rows of their own; the refresh shows a failing log.
  }
}

// Returns whether the record list needs a refresh: true when at least one row was marked, and also
// when the log throws, so that the refresh brings the failure to light.
bool ReceivePipeline::MarkLeftBehindComplete(qv::Platform& platform) {
  if (leftBehind_.Empty() || !log_ || !log_->IsOpen()) return false;
  qv::LogPorts rows(log_);
  try {
    return qv::MarkDeliveredRows(platform, leftBehind_, rows) > 0;
  } catch (const std::exception&) {
    // As above: the refresh shows a failing log.
    return true;
  }
}

// Opens the log again inside the existing ReceiveLog object. The ports and workers hold pointers
// to that object, so replacing it would leave them writing to the old one. With a name given, the
// present log is set aside and a fresh one begun.
std::optional<qv::LogOpenFailure> ReceivePipeline::Reopen(const std::optional<qv::Text>& asideName) {
  if (!log_ || !keys_) return std::nullopt;
  // The password may have been put into the settings meanwhile.
  if (asideName)
    keys_->SetAsideAndOpenFresh(*log_, *asideName);
  else
    keys_->OpenAgain(*log_);
  // The log now open may hold other unfinished rows than before, so they are sorted again.
  if (platform_) TakeOverRowsLeftBehind(*platform_);
  return Failure();
}

std::optional<qv::LogOpenFailure> ReceivePipeline::Failure() const {
  return log_ ? qv::OpenFailureOf(*log_, appData_ + qv::kLogFileName) : std::nullopt;
}

qv::ClientScan ReceivePipeline::ScanTick(const qv::Text& scanIntervalText,
                                                const std::function<void(std::uint32_t)>& setInterval) {
  qv::ClientScan scan;
  if (scanner_) scan = scanner_->ScanTick(scanIntervalText, setInterval);
  if (platform_ && scan.processEnded) KeepRowsOfEndedClient(*platform_);
  // Rows that waited for a failing log are written once it answers, by a
  // worker: the window never waits out the busy time-out of a log another
  // program holds.
  if (queued_ && platform_) {
    // The worker gets its own copy of the refresh callback, so it needs no access to the
    // pipeline's members, and passes it to Synchronize instead of calling it on its own thread.
    qv::IThreads& threads = platform_->threads;
    queued_->StartWritingWaiting(threads, [&threads, refresh = refreshRecords_] {
      if (refresh) threads.Synchronize(refresh);
    });
  }
  // The refresh runs directly here, and only when the check reports a change or a failing log, so
  // an idle tick does not reload the records.
  if (platform_ && MarkLeftBehindComplete(*platform_) && refreshRecords_) refreshRecords_();
  return scan;
}

void ReceivePipeline::ChatWindowNotify(const qv::AppNotifyMessage& msg) {
  if (scanner_) scanner_->HandleAppNotify(msg);
}

}  // namespace quorvel
