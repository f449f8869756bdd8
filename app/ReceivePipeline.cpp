#include "app/ReceivePipeline.h"

#include "core/DeliveredWhileAway.h"
#include "core/FindAccName.h"
#include "core/OfferLocator.h"
#include "core/SaveServices.h"
#include "core/UnitCheckFile.h"
#include "core/UnitSaveFile.h"
#include "core/WindowScanner.h"
#include "log/LogLocation.h"
#include "log/LogOpenFailure.h"
#include "log/LogPassword.h"
#include "log/LogPorts.h"
#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"

namespace quorvel {

ReceivePipeline::ReceivePipeline() = default;
ReceivePipeline::~ReceivePipeline() = default;

std::optional<qv::LogOpenFailure> ReceivePipeline::Open(qv::Platform& platform,
                                                        std::shared_ptr<qv::SharedState> shared,
                                                        const qv::Text& appData, qv::HWnd mainWindow,
                                                        std::function<void()> refreshRecords) {
  appData_ = appData;
  std::shared_ptr<qv::ReceiveLog> log = qv::ReceiveLog::Open(appData, qv::ReadLogPassword(appData), platform.clock);
  auto ports = std::make_shared<qv::LogPorts>(log);

  auto roleTexts = std::make_shared<qv::RoleTextCache>();
  auto save = std::make_shared<const qv::SaveServices>(qv::SaveServices{
      platform, shared, ports,
      [&platform](qv::HWnd window, const qv::Text& name) { return qv::FindAccNameInWindow(platform, window, name); },
      std::move(refreshRecords), std::make_shared<qv::TargetClaims>(),
      [&platform, roleTexts](qv::HWnd window) { return qv::LocateOfferControls(platform, *roleTexts, window); }});
  auto offers = std::make_shared<const qv::OfferSearchServices>(qv::OfferSearchServices{
      platform, shared, ports, std::make_shared<qv::SaveThreadStarter>(save), roleTexts,
      std::make_shared<qv::WaitingSearches>()});

  log_ = log;
  scanner_ = std::make_unique<qv::WindowScanner>(offers, mainWindow);
  MarkDeliveredWhileAway(platform);
  return Failure();
}

void ReceivePipeline::MarkDeliveredWhileAway(qv::Platform& platform) {
  if (!log_ || !log_->IsOpen()) return;
  std::vector<qv::RecordedTarget> pending;
  try {
    log_->ForEachRow(qv::RowScope::Unfinished, [&pending](const qv::ReceiveRow& row) {
      if (!row.File.empty()) pending.push_back({row.ID, row.File});
    });
    for (const std::int32_t id : qv::DeliveredWhileAway(platform, pending)) log_->MarkReceived(id);
  } catch (const std::exception&) {
    // A log that fails here fails again for the refresh, which shows it.
  }
}

std::optional<qv::LogOpenFailure> ReceivePipeline::Reopen(const std::optional<qv::Text>& asideName) {
  if (!log_) return std::nullopt;
  // The password may have been put into the settings meanwhile.
  const std::string password = qv::ReadLogPassword(appData_);
  if (asideName)
    log_->SetAsideAndOpenFresh(appData_, password, *asideName);
  else
    log_->OpenAgain(appData_, password);
  return Failure();
}

std::optional<qv::LogOpenFailure> ReceivePipeline::Failure() const {
  return log_ ? qv::OpenFailureOf(*log_, appData_ + qv::kLogFileName) : std::nullopt;
}

void ReceivePipeline::ListenFileTimer(const qv::Text& edtCkFileTime,
                                      const std::function<void(std::uint32_t)>& setInterval) {
  if (scanner_) scanner_->ListenFileTimer(edtCkFileTime, setInterval);
}

void ReceivePipeline::ChatWindowNotify(const qv::TFormMsg& msg) {
  if (scanner_) scanner_->ApplicationMsg(msg);
}

}  // namespace quorvel
