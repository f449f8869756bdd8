#pragma once
// System-wide synthetic input over user32.
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/IInput.h"

namespace quorvel::win32 {

class Win32Input final : public IInput {
 public:
  void KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) override;
  std::uint32_t MapVirtualKey(std::uint32_t code, std::uint32_t mapType) override;

  // The process is about to end: every key this program holds down is let
  // go, and none is pressed from now on. A worker ended between a press and
  // its release (a reply typed while the program exits) would otherwise leave
  // Shift or Alt down for the rest of the user's session.
  void ReleaseHeldKeys();

 private:
  std::mutex mutex_;
  std::set<std::uint8_t> held_;
  bool ending_ = false;
};

}  // namespace quorvel::win32
