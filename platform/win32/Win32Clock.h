#pragma once
// Real time and message-aware waits over kernel32 and user32.
#include "platform/IClock.h"
#include "platform/win32/UniqueHandle.h"

namespace quorvel::win32 {

class Win32Clock final : public IClock {
 public:
  Win32Clock();
  std::uint32_t GetTickCount() override;
  void Sleep(std::int32_t milliseconds) override;
  std::uint32_t MsgWait(std::uint32_t timeoutMs) override;
  void ProcessMessages() override;
  LocalTime Now() override;

 private:
  // Never signalled: it only gives MsgWaitForMultipleObjects something to wait
  // on besides the thread's messages. Any number of threads may wait on it.
  UniqueHandle neverSignalled_;
};

}  // namespace quorvel::win32
