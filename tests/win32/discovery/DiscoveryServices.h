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

namespace qvtest {

class RecordingSaveStarter : public qv::ISaveStarter {
 public:
  void StartSave(std::vector<qv::Offer> batch, std::function<void()> done) override;
  std::vector<std::vector<qv::Offer>> Batches();

 private:
  std::mutex mutex_;
  std::vector<std::vector<qv::Offer>> batches_;
};

class DiscoveryServices {
 public:
  // The run's save folder, as receiving was switched on with it.
  static constexpr char16_t kSavePath[] = u"D:\\收件\\<QQ>\\";

  DiscoveryServices();
  ~DiscoveryServices();
  DiscoveryServices(const DiscoveryServices&) = delete;
  DiscoveryServices& operator=(const DiscoveryServices&) = delete;

  qv::Platform& platform() { return system_->platform(); }
  std::shared_ptr<const qv::OfferSearchServices> services() const { return services_; }
  bool LogOpen() const { return log_->IsOpen(); }
  std::vector<qv::ReceiveRow> LogRows();  // oldest first

  // True once no search thread holds the services any more, within timeoutMs.
  bool WaitForSearchesToEnd(DWORD timeoutMs);

  std::shared_ptr<qv::SharedState> shared = std::make_shared<qv::SharedState>();
  std::shared_ptr<RecordingSaveStarter> saver = std::make_shared<RecordingSaveStarter>();
  std::shared_ptr<qv::WaitingSearches> waiting = std::make_shared<qv::WaitingSearches>();

 private:
  std::unique_ptr<qv::win32::Win32Platform> system_ = std::make_unique<qv::win32::Win32Platform>();
  std::wstring folder_;
  std::shared_ptr<qv::ReceiveLog> log_;
  std::shared_ptr<const qv::OfferSearchServices> services_;
};

}  // namespace qvtest
