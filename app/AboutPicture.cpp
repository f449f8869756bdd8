/*
 * Composes the program's icon and title into an off-screen bitmap sized for the screen's density.
 * A memory device context carries the drawing, and the finished bitmap goes to the caller in an
 * owning object, which is empty when the context or the bitmap could not be made.
 */
#include "app/AboutPicture.h"

#include "app/AppIcon.h"
#include "app/FormLayout.h"
#include "core/form/QuorvelFormModel.h"
#include "platform/win32/WinText.h"

namespace quorvel {

namespace {

// A memory device context for drawing into a bitmap, released at the end.
class MemoryDc {
 public:
  MemoryDc() : screen_(::GetDC(nullptr)), dc_(::CreateCompatibleDC(screen_)) {}
  ~MemoryDc() {
    if (dc_) ::DeleteDC(dc_);
    ::ReleaseDC(nullptr, screen_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Screen() const { return screen_; }
  HDC Get() const { return dc_; }

 private:
  HDC screen_;
  HDC dc_;
};

}  // namespace

GdiObject<HBITMAP> MakeAboutPicture() {
  MemoryDc dc;
  if (!dc.Get()) return {};
  const int dpi = ::GetDeviceCaps(dc.Screen(), LOGPIXELSY);
  const int icon = ::GetSystemMetrics(SM_CXICON);
  const int margin = Scale(4, dpi);
  const int width = Scale(150, dpi);
  // With a 32-pixel icon at 96 dpi the margin is 4, so the picture is 150 by 40 pixels.
  const int height = icon + 2 * margin;
  // Made from the screen's context: a new memory context holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colours.
  GdiObject<HBITMAP> picture(::CreateCompatibleBitmap(dc.Screen(), width, height));
  if (!picture.Get()) return {};
  GdiObject<HFONT> font(::CreateFontW(-Scale(13, dpi), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                      L"宋体"));
  // Both selections are declared after the objects they select, so they are undone before the font
  // is deleted and the bitmap leaves.
  SelectedObject bitmap(dc.Get(), picture.Get());
  SelectedObject text(dc.Get(), font.Get());
  RECT all{0, 0, width, height};
  ::FillRect(dc.Get(), &all, ::GetSysColorBrush(COLOR_MENU));
  ::DrawIconEx(dc.Get(), margin, margin, LoadAppIcon(false), icon, icon, 0, nullptr, DI_NORMAL);
  RECT caption{margin * 2 + icon, 0, width - margin, height};
  ::SetBkMode(dc.Get(), TRANSPARENT);
  ::SetTextColor(dc.Get(), RGB(0x0F, 0x4C, 0x9E));
  ::DrawTextW(dc.Get(), quorvel::win32::W(quorvel::AppTitle()), -1, &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  return picture;
}

}  // namespace quorvel
