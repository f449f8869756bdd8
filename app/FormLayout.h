#pragma once
// Where the main window's controls sit, in pixels at 96 dpi. Page controls are
// placed relative to the page area of the tab control.
#include "app/GdiObject.h"
#include "platform/Types.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

// The window is 530 x 300 plus 120 each way; its client area about 630 x 380.
inline constexpr RECT kTabArea{4, 68, 626, 318};
inline constexpr RECT kPlanButtonArea{530, 4, 626, 64};
inline constexpr RECT kPathButtonArea{284, 7, 308, 29};
inline constexpr RECT kStripArea{0, 322, 630, 380};
inline constexpr RECT kShutdownGroupArea{10, 62, 500, 138};
// How receiving stands: on the row of the page tabs, right of the four
// captions (the last ends near 284 at 96 dpi).
// Like today's count it stays readable while the settings are frozen.
inline constexpr RECT kStateLineArea{296, 70, 622, 86};
inline constexpr int kStateLineId = 904;

// The named control's rectangle; an empty one for a name without a place.
RECT ControlRect(const quorvel::Text& name);

// Pixel lengths scaled from 96 dpi.
RECT ScaleRect(const RECT& rect, int dpi);
int Scale(int length, int dpi);

// The window's font, "宋体" 13 pixels high at 96 dpi.
GdiObject<HFONT> MakeFormFont(int dpi);

}  // namespace quorvel
