#include "pipeline/ReceivePipeline.h"

#include "core/discovery/NameSearch.h"
#include "core/discovery/OfferLocator.h"
#include "core/discovery/OfferSearchThread.h"
#include "core/discovery/WindowScanner.h"
#include "core/rules/OfferJudge.h"
#include "core/saving/SaveAutomationThread.h"
#include "core/settings/LogPasswordSetting.h"
#include "core/watching/DeliveredWhileAway.h"
#include "core/watching/LeftBehindWatch.h"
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

std::optional<quorvel::LogOpenFailure> ReceivePipeline::Open(quorvel::Platform& platform,
                                                        std::shared_ptr<quorvel::SharedState> shared,
                                                        const quorvel::Text& appData, quorvel::HWnd mainWindow,
                                                        std::function<void()> refreshRecords,
                                                        quorvel::ICodePage& codePage) {
  appData_ = appData;
  refreshRecords_ = refreshRecords;
  quorvel::IFileSystem& files = platform.files;
  keys_ = std::make_unique<quorvel::ReceiveLogKeys>(
      appData, [&files, &codePage, appData] { return quorvel::ReadLogPasswordSetting(files, codePage, appData); },
      platform.dataProtection, [&platform] { return platform.clock.Now(); },
      [&files](const quorvel::Text& path, const std::string& bytes) { return files.WriteFileAtomic(path, bytes); });
  std::shared_ptr<quorvel::ReceiveLog> log = keys_->Open();
  unsaved_ = std::make_shared<quorvel::UnsavedOfferRows>();
  auto direct = std::make_shared<quorvel::LogPorts>(log);
  // The workers' statements wait while the log fails, and receiving goes on.
  auto ports = std::make_shared<quorvel::QueuedLogPorts>(direct, direct,
                                                    std::shared_ptr<quorvel::ReceivingJournal>(shared, &shared->journal),
                                                    [&platform] { return platform.clock.GetTickCount(); });
  queued_ = ports;

  auto roleTexts = std::make_shared<quorvel::RoleTextCache>();
  auto claims = std::make_shared<quorvel::TargetClaims>();
  leftBehind_ = std::make_shared<quorvel::LeftBehindWatch>(platform, ports, unsaved_, claims);
  auto save = std::make_shared<const quorvel::SaveServices>(quorvel::SaveServices{
      platform, shared, ports,
      [&platform](quorvel::HWnd window, const std::set<quorvel::Text>& names) {
        return quorvel::ListedNamesInWindow(platform, window, names);
      },
      refreshRecords, claims,
      [&platform, roleTexts](quorvel::HWnd window) { return quorvel::LocateOfferControls(platform, *roleTexts, window); },
      [&platform, roleTexts](quorvel::HWnd window) { return quorvel::ListShownOffers(platform, *roleTexts, window); }});
  auto offers = std::make_shared<const quorvel::OfferSearchServices>(quorvel::OfferSearchServices{
      platform, shared, ports, std::make_shared<quorvel::SaveThreadStarter>(save), roleTexts,
      std::make_shared<quorvel::WaitingSearches>(), std::make_shared<quorvel::WaitingSearches>(), unsaved_});

  log_ = log;
  platform_ = &platform;
  shared_ = shared;
  save_ = save;
  offers_ = offers;
  scanner_ = std::make_unique<quorvel::WindowScanner>(offers, mainWindow);
  TakeOverRowsLeftBehind(platform);
  return Failure();
}

void ReceivePipeline::TakeOverRowsLeftBehind(quorvel::Platform& platform) {
  if (!log_ || !log_->IsOpen() || !leftBehind_) return;
  std::vector<quorvel::RecordedTarget> saving;
  const quorvel::LocalTime now = platform.clock.Now();
  try {
    log_->ForEachRow(quorvel::RowScope::Unfinished, [&](const quorvel::ReceiveRow& row) {
      // A target recorded of which nothing stands yet is watched too: the
      // client may take its transfer up again; or the offer was never
      // accepted, shows again, and takes its row back.
      if (quorvel::WatchedAfterStart(platform, row.file, row.date, now, row.tries))
        saving.push_back({row.id, row.file, row.qq, row.nick, row.tries});
      if (!quorvel::TargetBegun(platform, row.file) && (!row.givenUp || quorvel::DeclinedByRule(row.reason)) &&
          quorvel::RecentEnoughToTakeOver(row.date, now))
        unsaved_->Add(row.id, row.qq, row.nick, row.name, row.date);
    });
  } catch (const std::exception&) {
    // A log that fails here fails again for the refresh, which shows it.
    return;
  }
  leftBehind_->Watch(std::move(saving));
  leftBehind_->StartLook(RefreshFromWorker());
}

std::function<void()> ReceivePipeline::RefreshFromWorker() const {
  if (!platform_ || !refreshRecords_) return {};
  quorvel::IThreads& threads = platform_->threads;
  return [&threads, refresh = refreshRecords_] { threads.Synchronize(refresh); };
}

void ReceivePipeline::KeepRowsOfEndedClient(quorvel::Platform& platform) {
  if (!log_ || !unsaved_) return;
  // Read by a worker: a log another program holds answers only after its
  // busy time-out, which the window must not wait out.
  try {
    platform.threads.Start([&platform, log = log_, unsaved = unsaved_] {
      try {
        if (!log->IsOpen()) return;
        const quorvel::LocalTime now = platform.clock.Now();
        // Only the rows of the day before can be taken over: the log's index
        // on iDate reads them, however long the log has grown.
        log->ForEachRecentRow(quorvel::RowScope::Unfinished, now, 24, [&](const quorvel::ReceiveRow& row) {
          if ((!row.givenUp || quorvel::DeclinedByRule(row.reason)) && !quorvel::TargetBegun(platform, row.file) &&
              quorvel::RecentEnoughToTakeOver(row.date, now))
            unsaved->Add(row.id, row.qq, row.nick, row.name, row.date);
        });
      } catch (...) {
        // The offers then get rows of their own; the refresh shows a failing log.
      }
    });
  } catch (...) {
    // No worker: the offers get rows of their own.
  }
}

std::optional<quorvel::LogOpenFailure> ReceivePipeline::Reopen(const std::optional<quorvel::Text>& asideName) {
  if (!log_ || !keys_) return std::nullopt;
  // The password may have been put into the settings meanwhile.
  if (asideName)
    keys_->SetAsideAndOpenFresh(*log_, *asideName);
  else
    keys_->OpenAgain(*log_);
  if (platform_) TakeOverRowsLeftBehind(*platform_);
  return Failure();
}

std::optional<quorvel::LogOpenFailure> ReceivePipeline::Failure() const {
  return log_ ? quorvel::OpenFailureOf(*log_, appData_ + quorvel::kLogFileName) : std::nullopt;
}

quorvel::ClientScan ReceivePipeline::ScanTick(const quorvel::Text& scanIntervalText,
                                                const std::function<void(std::uint32_t)>& setInterval) {
  quorvel::ClientScan scan;
  if (scanner_) scan = scanner_->ScanTick(scanIntervalText, setInterval);
  if (platform_ && scan.processEnded) KeepRowsOfEndedClient(*platform_);
  // Rows that waited for a failing log are written once it answers, by a
  // worker: the window never waits out the busy time-out of a log another
  // program holds.
  if (queued_ && platform_) queued_->StartWritingWaiting(platform_->threads, RefreshFromWorker());
  // Rows left behind are looked at by a worker too, and written through the
  // same ports.
  if (leftBehind_) leftBehind_->StartLook(RefreshFromWorker());
  return scan;
}

bool ReceivePipeline::TransfersBeingWritten() const {
  return shared_ && save_ && save_->transfers && quorvel::TransfersBeingWritten(*shared_, *save_->transfers);
}

PipelineSizes ReceivePipeline::Sizes() const {
  PipelineSizes sizes;
  if (shared_) {
    // What the run keeps of its searches: those still running (the count of
    // those started is a number, not a list).
    sizes.searchThreadList = shared_->offerSearchThreads.Running();
    {
      std::lock_guard lock(shared_->saveLock);
      sizes.batchesSentBack = shared_->batchesSentBack.size();
    }
    sizes.journalEntries = shared_->journal.Entries().size();
    sizes.journalHolding = shared_->journal.Holding().size();
  }
  if (queued_) sizes.waitingStatements = queued_->Waiting();
  if (unsaved_) sizes.unsavedRows = unsaved_->Size();
  if (save_) {
    sizes.claims = save_->claims ? save_->claims->Count() : 0;
    sizes.watchedTransfers = save_->transfers ? save_->transfers->Count() : 0;
  }
  if (offers_) {
    sizes.roleTexts = offers_->roleTexts ? offers_->roleTexts->Size() : 0;
    sizes.waitingSearches = offers_->waiting ? offers_->waiting->Count() : 0;
    sizes.waitingPopups = offers_->popups ? offers_->popups->Count() : 0;
  }
  return sizes;
}

void ReceivePipeline::ChatWindowNotify(const quorvel::AppNotifyMessage& msg) {
  if (scanner_) scanner_->HandleAppNotify(msg);
}

}  // namespace quorvel
