#pragma once
// A system power request (PowerCreateRequest with PowerRequestSystemRequired):
// the system does not go to sleep by itself while it is held, the display may
// still turn off. Where the system has no power requests, the calling
// thread's execution state (SetThreadExecutionState) does the same; that
// thread then has to be the one that ends it, which the main thread is.
#include "platform/ISystemPower.h"

namespace quorvel::win32 {

class Win32SystemPower final : public ISystemPower {
 public:
  std::unique_ptr<IAwakeRequest> RequestSystemAwake(const Text& reason) override;
};

}  // namespace quorvel::win32
