/*
 * Sends synthetic key events and remembers which keys are down, so that the final release covers
 * just those. One mutex guards both the set and the ending flag.
 */
#include "platform/win32/Win32Input.h"

#include "platform/win32/WinApi.h"

namespace quorvel::win32 {

void Win32Input::KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (flags & KEYEVENTF_KEYUP) {
    // Releases still pass once the end has begun; only new presses are refused.
    held_.erase(virtualKey);
  } else {
    if (ending_) return;
    held_.insert(virtualKey);
  }
  ::keybd_event(virtualKey, scan, flags, 0);
}

std::uint32_t Win32Input::MapVirtualKey(std::uint32_t code, std::uint32_t mapType) {
  return ::MapVirtualKeyW(code, mapType);
}

void Win32Input::ReleaseHeldKeys() {
  std::lock_guard lock(mutex_);
  ending_ = true;
  for (const std::uint8_t key : held_) ::keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  held_.clear();
}

}  // namespace quorvel::win32
