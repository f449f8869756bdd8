// The main window at another density: at start on a monitor whose density is
// not the system's, and when it moves to a monitor with other scaling
// (WM_DPICHANGED), the window takes the size for that density and every
// control is placed and sized again.
#include "app/QuorvelForm.h"

#include <commctrl.h>

#include "app/FormLayout.h"
#include "core/form/FormWindowSize.h"
#include "log/GridColumns.h"
#include "platform/Primitives.h"

namespace quorvel {

int QuorvelForm::WindowDpi() const {
  // Windows 10 1607 and later; earlier ones have one density for all monitors.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = getDpiForWindow && handle_ ? getDpiForWindow(handle_) : 0;
  return dpi ? static_cast<int>(dpi) : quorvel::GetScreenDpi(platform_);
}

void QuorvelForm::FitToWindowDpi() {
  const int dpi = WindowDpi();
  if (dpi != quorvel::GetScreenDpi(platform_)) {
    const quorvel::WindowSize size = quorvel::MainWindowSize(dpi);
    fixedSize_ = SIZE{size.width, size.height};
    SetWindowSize(size.width, size.height);
  }
  Relayout(dpi);
}

void QuorvelForm::OnDpiChanged(int dpi, const RECT& suggested) {
  const quorvel::WindowSize size = quorvel::MainWindowSize(dpi);
  // The fixed size first: the move below is held to it.
  fixedSize_ = SIZE{size.width, size.height};
  ::SetWindowPos(handle_, nullptr, suggested.left, suggested.top, size.width, size.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  Relayout(dpi);
}

void QuorvelForm::Relayout(int windowDpi) {
  RECT client{};
  ::GetClientRect(handle_, &client);
  const int dpi = quorvel::LayoutDpi(windowDpi, {client.right - client.left, client.bottom - client.top});
  if (dpi == dpi_) return;
  dpi_ = dpi;
  GdiObject<HFONT> font = MakeFormFont(dpi);
  const auto move = [&](HWND w, const RECT& r) {
    ::SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  };

  const RECT tabArea = ScaleRect(kTabArea, dpi);
  move(tab_, tabArea);
  RECT pageArea = tabArea;
  ::SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pageArea));
  controls_.Layout(pageArea, dpi, font.Get());
  move(pathButton_, ScaleRect(kPathButtonArea, dpi));
  move(stateLine_, ScaleRect(kStateLineArea, dpi));
  plan_.Layout(ScaleRect(kPlanButtonArea, dpi), font.Get(), dpi);
  if (HWND list = records_.Handle()) {
    move(list, pageArea);
    records_.SetDpi(dpi);
  }
  if (web_) web_->Move(ScaleRect(kStripArea, dpi));
  // The controls hold the new font now; the old one can go.
  font_ = std::move(font);
  ::InvalidateRect(handle_, nullptr, TRUE);
}

}  // namespace quorvel
