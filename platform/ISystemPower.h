#pragma once
// Keeping the computer awake. An unattended PC that goes to sleep receives
// nothing until somebody wakes it; while files are expected the program asks
// the system to stay up (the display may still turn off).
#include <memory>

#include "platform/Types.h"

namespace quorvel {

// The system stays awake while this lives; destroying it ends the request.
class IAwakeRequest {
 public:
  virtual ~IAwakeRequest() = default;
};

class ISystemPower {
 public:
  virtual ~ISystemPower() = default;
  // Asks the system not to sleep for the reason given (shown by the system's
  // own report of power requests). None when the system refused.
  virtual std::unique_ptr<IAwakeRequest> RequestSystemAwake(const Text& reason) = 0;
};

}  // namespace quorvel
