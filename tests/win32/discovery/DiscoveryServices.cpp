/*
 * Assembles what an offer search needs around a real receive log in a temporary folder, and takes
 * it all down after the test. Running searches share ownership of the services object, so its
 * reference count tells when they are over. Only then may the log be closed and its folder
 * deleted.
 */
#include "DiscoveryServices.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "Win32TestSupport.h"
#include "log/LogPorts.h"
#include "platform/win32/WinText.h"

namespace quorvel::test {

void RecordingSaveStarter::StartSave(std::vector<quorvel::Offer> batch, std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    batches_.push_back(std::move(batch));
  }
  // Called after the lock is released, so a callback that asks for Batches does not deadlock.
  done();
}

std::vector<std::vector<quorvel::Offer>> RecordingSaveStarter::Batches() {
  std::lock_guard lock(mutex_);
  return batches_;
}

DiscoveryServices::DiscoveryServices() : folder_(TempPath(L"discovery-log")) {
  ::CreateDirectoryW(folder_.c_str(), nullptr);
  log_ = quorvel::ReceiveLog::Open(quorvel::win32::FromW(folder_.c_str()) + u"\\", "discovery-test", AsPlatform().clock);
  shared->runConfiguration.PublishRun(kSavePath, u"<文件名>", {});
  services_ = std::make_shared<const quorvel::OfferSearchServices>(quorvel::OfferSearchServices{
      AsPlatform(), shared, std::make_shared<quorvel::LogPorts>(log_), saver, std::make_shared<quorvel::RoleTextCache>(), waiting});
}

DiscoveryServices::~DiscoveryServices() {
  // A search still running refers to the platform and the log: they are left
  // to it rather than pulled from under it (the test has failed already).
  if (!WaitForSearchesToEnd(20000)) {
    ADD_FAILURE() << "an offer search never ended";
    (void)system_.release();
    (void)new std::shared_ptr<const quorvel::OfferSearchServices>(std::move(services_));
    return;
  }
  services_.reset();
  log_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
}

std::vector<quorvel::ReceiveRow> DiscoveryServices::LogRows() {
  std::vector<quorvel::ReceiveRow> rows;
  log_->ForEachRow(quorvel::RowScope::All, [&rows](const quorvel::ReceiveRow& row) { rows.push_back(row); });
  // The log hands its rows out newest first, and callers are promised the oldest first.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

bool DiscoveryServices::WaitForSearchesToEnd(DWORD timeoutMs) {
  // A count of one means only this object's own pointer is left. A copy a test keeps from Services
  // therefore makes the wait time out.
  return WaitUntil([this] { return services_.use_count() == 1; }, timeoutMs);
}

}  // namespace quorvel::test
