#pragma once
// System-wide synthetic input.
#include <cstdint>

namespace quorvel {

class IInput {
 public:
  virtual ~IInput() = default;
  // keybd_event: reaches whichever window has the keyboard focus.
  virtual void KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) = 0;
  virtual std::uint32_t MapVirtualKey(std::uint32_t code, std::uint32_t mapType) = 0;
};

}  // namespace quorvel
