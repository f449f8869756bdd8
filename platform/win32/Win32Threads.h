#pragma once
// Worker threads and synchronous calls onto the main thread. The object must
// be created and destroyed on the main thread: it owns a hidden message-only
// window there, through which Synchronize reaches that thread's message loop.
#include <cstdint>

#include "platform/IThreads.h"

namespace quorvel::win32 {

class Win32Threads final : public IThreads {
 public:
  Win32Threads();
  ~Win32Threads() override;
  Win32Threads(const Win32Threads&) = delete;
  Win32Threads& operator=(const Win32Threads&) = delete;

  void Start(std::function<void()> body) override;
  // Rethrows on the calling thread what fn threw on the main thread. Blocks
  // until the main thread's message loop (or a DelayWithMessages there) runs it.
  void Synchronize(const std::function<void()>& fn) override;

 private:
  std::uint32_t mainThreadId_;
  void* window_;  // HWND, kept out of this header
};

}  // namespace quorvel::win32
