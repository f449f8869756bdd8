#pragma once
// The receiving workers' wiring: the receive log, shared by the form and every
// worker, the offer search over it, and the save automation behind the search.
// Kept free of the Windows headers, whose accessibility macros collide with
// the portable accessibility names.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/UnitDefine.h"
#include "platform/Platform.h"

namespace qv {
class ReceiveLog;
class WindowScanner;
}  // namespace qv

namespace quorvel {

class ReceivePipeline {
 public:
  ReceivePipeline();
  ~ReceivePipeline();
  ReceivePipeline(const ReceivePipeline&) = delete;
  ReceivePipeline& operator=(const ReceivePipeline&) = delete;

  // Opens the log in the data folder and builds the scanner over it; the
  // error text when the log does not open (the workers then keep no rows).
  // refreshRecords runs on the main thread.
  std::optional<qv::Text> Open(qv::Platform& platform, std::shared_ptr<qv::SharedState> shared,
                               const qv::Text& appData, qv::HWnd mainWindow, std::function<void()> refreshRecords);

  const std::shared_ptr<qv::ReceiveLog>& Log() const { return log_; }
  // ListenFile's tick; nothing before Open.
  void ListenFileTimer(const qv::Text& edtCkFileTime, const std::function<void(std::uint32_t)>& setInterval);
  void ChatWindowNotify(const qv::TFormMsg& msg);

 private:
  std::shared_ptr<qv::ReceiveLog> log_;
  std::unique_ptr<qv::WindowScanner> scanner_;
};

}  // namespace quorvel
