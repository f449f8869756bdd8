#pragma once
// BtnPlan: the switch for receiving, drawn by the window itself so that its
// caption can carry a colour and a picture (green disk receiving, red stopped).
#include <cstdint>

#include "platform/Types.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

class PlanButton {
 public:
  void Create(HWND parent, HINSTANCE instance, const RECT& area, HFONT font, int id, int dpi);
  // Placed again for another density.
  void Layout(const RECT& area, HFONT font, int dpi);
  void Set(const quorvel::Text& caption, std::uint32_t colour, int imageIndex);
  // WM_DRAWITEM for this button.
  void Draw(const DRAWITEMSTRUCT& item) const;
  HWND Handle() const { return button_; }

 private:
  HWND button_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  quorvel::Text caption_;
  std::uint32_t colour_ = 0;
  int imageIndex_ = 0;
};

}  // namespace quorvel
