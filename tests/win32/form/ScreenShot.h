#pragma once
// What the screen shows of a window, pixel by pixel: the colours another
// process painted can be read only from there.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win32/WinApi.h"

namespace qvform {

class ScreenShot {
 public:
  // The window's on-screen rectangle; nothing when it could not be copied.
  static std::optional<ScreenShot> Of(HWND window);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // How many pixels have exactly this colour.
  int Count(COLORREF colour) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, top row first
};

}  // namespace qvform
