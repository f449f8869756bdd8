/*
 * Paints an owner-drawn button as a coloured disk with a caption below it. Set and Layout only
 * store what is to be shown and invalidate the window; the painting comes later, when the parent
 * passes the button's WM_DRAWITEM to Draw.
 */
#include "app/PlanButton.h"

#include "app/FormLayout.h"
#include "app/GdiObject.h"
#include "platform/win32/WinText.h"

namespace quorvel {

namespace {

// Picture 1 while receiving, 0 while stopped.
COLORREF DiskColour(int imageIndex) { return imageIndex == 1 ? RGB(0x55, 0x9F, 0x55) : RGB(0xE0, 0x30, 0x30); }

}  // namespace

void PlanButton::Create(HWND parent, HINSTANCE instance, const RECT& area, HFONT font, int id, int dpi) {
  // The font is borrowed, and Draw selects it at every painting, so its owner must keep it until
  // Layout brings another.
  font_ = font;
  dpi_ = dpi;
  button_ = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, area.left,
                              area.top, area.right - area.left, area.bottom - area.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

void PlanButton::Layout(const RECT& area, HFONT font, int dpi) {
  font_ = font;
  dpi_ = dpi;
  ::SetWindowPos(button_, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(button_, nullptr, TRUE);
}

// The window text is set as well, though Draw paints from caption_: it is what accessibility tools
// read.
void PlanButton::Set(const quorvel::Text& caption, std::uint32_t colour, int imageIndex) {
  caption_ = caption;
  colour_ = colour;
  imageIndex_ = imageIndex;
  ::SetWindowTextW(button_, quorvel::win32::W(caption_));
  ::InvalidateRect(button_, nullptr, TRUE);
}

void PlanButton::Draw(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  ::DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

  // The picture above, the caption below it.
  const int disk = Scale(32, dpi_);
  // In a button 96 pixels wide at 96 dpi, the 32-pixel disk starts 32 pixels from the left edge.
  const int left = r.left + (r.right - r.left - disk) / 2;
  const int top = r.top + Scale(4, dpi_);
  {
    // The brush and pen are declared before their selections, so each is out of the context again
    // when it is deleted.
    GdiObject<HBRUSH> fill(::CreateSolidBrush(DiskColour(imageIndex_)));
    GdiObject<HPEN> edge(::CreatePen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40)));
    SelectedObject brush(dc, fill.Get());
    SelectedObject pen(dc, edge.Get());
    ::Ellipse(dc, left, top, left + disk, top + disk);
  }

  RECT text = r;
  // For a height of 60 at 96 dpi the disk covers 4 to 36, which leaves 36 to 58 for the caption.
  text.top = top + disk;
  text.bottom -= Scale(2, dpi_);
  SelectedObject font(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, static_cast<COLORREF>(colour_));
  ::DrawTextW(dc, quorvel::win32::W(caption_), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    ::InflateRect(&focus, -3, -3);
    ::DrawFocusRect(dc, &focus);
  }
}

}  // namespace quorvel
