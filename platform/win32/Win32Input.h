#pragma once
// System-wide synthetic input over user32.
#include "platform/IInput.h"

namespace qv::win32 {

class Win32Input final : public IInput {
 public:
  void KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) override;
  std::uint32_t MapVirtualKey(std::uint32_t code, std::uint32_t mapType) override;
};

}  // namespace qv::win32
