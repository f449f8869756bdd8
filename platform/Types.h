#pragma once
// Plain value types shared by every layer. Window handles are 32-bit values here;
// the Win32 layer converts them to and from HWND.
#include <cstdint>
#include <string>

namespace quorvel {

using HWnd = std::uint32_t;
using Text = std::u16string;  // UTF-16, as the client and the system see it

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// HRESULT-like codes returned across the accessibility seam.
using HResult = std::int32_t;
inline constexpr HResult kS_OK = 0;
inline constexpr HResult kS_FALSE = 1;
inline constexpr HResult kE_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult kE_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult kE_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult kDISP_E_MEMBERNOTFOUND = static_cast<HResult>(0x80020003u);
inline constexpr HResult kRPC_E_DISCONNECTED = static_cast<HResult>(0x80010108u);

// Local calendar time, as the system clock reports it.
struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 0;  // 0 = Sunday ... 6 = Saturday
  bool operator==(const LocalTime&) const = default;
};

}  // namespace quorvel
