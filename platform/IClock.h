#pragma once
// Time and waiting. Every tick count, sleep and clock read of the program goes
// through here, so the simulated desktop can run in virtual time.
#include <cstdint>

#include "platform/Types.h"

namespace quorvel {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since start, 32-bit and wrapping, as GetTickCount.
  virtual std::uint32_t GetTickCount() = 0;
  virtual void Sleep(std::int32_t milliseconds) = 0;
  // Waits up to timeoutMs or until a message arrives for the calling thread
  // (MsgWaitForMultipleObjects on an event nobody signals, QS_ALLINPUT).
  // Returns win::WAIT_TIMEOUT on time-out, anything else on a message.
  virtual std::uint32_t MsgWait(std::uint32_t timeoutMs) = 0;
  // Dispatches every pending message of the calling thread.
  virtual void ProcessMessages() = 0;
  virtual LocalTime Now() = 0;
};

}  // namespace quorvel
