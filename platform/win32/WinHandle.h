#pragma once
// The one place where window handles cross between HWND and the 32-bit HWnd of
// the portable layers. User handles carry 32 significant bits on 64-bit
// Windows; the upper half is the sign extension of the lower.
#include "platform/win32/WinApi.h"

#include <cstdint>

#include "platform/Types.h"

namespace quorvel::win32 {

inline HWND ToHwnd(HWnd window) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(window)));
}

inline HWnd FromHwnd(HWND window) {
  return static_cast<HWnd>(reinterpret_cast<std::uintptr_t>(window) & 0xFFFFFFFFu);
}

}  // namespace quorvel::win32
