/*
 * Copies a window's rectangle from the screen into a bitmap whose memory can be read directly, and
 * keeps the pixels as plain numbers to be counted by colour. As the source is the screen, whatever
 * covers the window is copied with it.
 */
#include "ScreenShot.h"

#include <algorithm>

#include "app/GdiObject.h"

namespace qvform {

namespace {

class ScreenDc {
 public:
  // A null window gives the whole screen's context, so the coordinates from GetWindowRect fit it
  // without conversion.
  ScreenDc() : dc_(::GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) ::ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(::CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    // A created context is deleted, whereas one obtained by GetDC is released.
    if (dc_) ::DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

std::optional<ScreenShot> ScreenShot::Of(HWND window) {
  RECT area{};
  if (!::GetWindowRect(window, &area)) return std::nullopt;
  ScreenShot shot;
  shot.width_ = area.right - area.left;
  shot.height_ = area.bottom - area.top;
  if (shot.width_ <= 0 || shot.height_ <= 0) return std::nullopt;

  ScreenDc screen;
  MemoryDc memory(screen.Get());
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = shot.width_;
  info.bmiHeader.biHeight = -shot.height_;  // top row first
  info.bmiHeader.biPlanes = 1;
  // Rows are aligned to four bytes, so 32-bit pixels leave no gaps between them and width times
  // height values can be copied in one run.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  quorvel::GdiObject<HBITMAP> bitmap(::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!screen.Get() || !memory.Get() || !bitmap.Get() || !bits) return std::nullopt;
  {
    quorvel::SelectedObject selected(memory.Get(), bitmap.Get());
    if (!::BitBlt(memory.Get(), 0, 0, shot.width_, shot.height_, screen.Get(), area.left, area.top, SRCCOPY))
      return std::nullopt;
  }
  ::GdiFlush();
  // GDI may batch its drawing, so these bits are read only after the flush. They belong to the
  // bitmap, hence the copy into the shot.
  const auto* first = static_cast<const std::uint32_t*>(bits);
  shot.pixels_.assign(first, first + static_cast<std::size_t>(shot.width_) * static_cast<std::size_t>(shot.height_));
  // The top byte holds no colour and may contain anything; clearing it lets Count compare whole
  // values.
  for (auto& pixel : shot.pixels_) pixel &= 0x00FFFFFFu;
  return shot;
}

int ScreenShot::Count(COLORREF colour) const {
  // A COLORREF has red in its lowest byte, the pixels have blue there. RGB(255, 128, 0) is
  // 0x000080FF as a COLORREF and becomes 0x00FF8000.
  const std::uint32_t wanted = (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
                               (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
  return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), wanted));
}

}  // namespace qvform
