#pragma once
// The offer search's services as the program wires them, on the real system:
// a receive log in a folder of its own behind the log ports, and a save
// automation that only records what it is handed, so nothing is ever saved.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/discovery/SaveStarter.h"
#include "core/discovery/OfferSearchThread.h"
#include "log/ReceiveLog.h"
#include "platform/win32/Win32Platform.h"

namespace quorvel::test {

class RecordingSaveStarter : public quorvel::ISaveStarter {
 public:
  void StartSave(std::vector<quorvel::Offer> batch, std::function<void()> done) override;
  std::vector<std::vector<quorvel::Offer>> Batches();

 private:
  std::mutex mutex_;
  std::vector<std::vector<quorvel::Offer>> batches_;
};

class DiscoveryServices {
 public:
  // The run's save folder, as receiving was switched on with it.
  static constexpr char16_t kSavePath[] = u"D:\\收件\\<QQ>\\";

  DiscoveryServices();
  ~DiscoveryServices();
  DiscoveryServices(const DiscoveryServices&) = delete;
  DiscoveryServices& operator=(const DiscoveryServices&) = delete;

  quorvel::Platform& AsPlatform() { return system_->AsPlatform(); }
  std::shared_ptr<const quorvel::OfferSearchServices> Services() const { return services_; }
  bool LogOpen() const { return log_->IsOpen(); }
  std::vector<quorvel::ReceiveRow> LogRows();  // oldest first

  // True once no search thread holds the services any more, within timeoutMs.
  bool WaitForSearchesToEnd(DWORD timeoutMs);

  std::shared_ptr<quorvel::SharedState> shared = std::make_shared<quorvel::SharedState>();
  std::shared_ptr<RecordingSaveStarter> saver = std::make_shared<RecordingSaveStarter>();
  std::shared_ptr<quorvel::WaitingSearches> waiting = std::make_shared<quorvel::WaitingSearches>();

 private:
  std::unique_ptr<quorvel::win32::Win32Platform> system_ = std::make_unique<quorvel::win32::Win32Platform>();
  std::wstring folder_;
  std::shared_ptr<quorvel::ReceiveLog> log_;
  std::shared_ptr<const quorvel::OfferSearchServices> services_;
};

}  // namespace quorvel::test
