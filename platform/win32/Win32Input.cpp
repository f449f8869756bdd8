#include "platform/win32/Win32Input.h"

#include "platform/win32/WinApi.h"

namespace qv::win32 {

void Win32Input::KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) {
  ::keybd_event(virtualKey, scan, flags, 0);
}

std::uint32_t Win32Input::MapVirtualKey(std::uint32_t code, std::uint32_t mapType) {
  return ::MapVirtualKeyW(code, mapType);
}

}  // namespace qv::win32
