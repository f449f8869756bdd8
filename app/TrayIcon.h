#pragma once
// The notification-area side of the main window: its icon with the hint and
// the menu, the balloons, and hiding the window there instead of minimising.
#include <functional>

#include "app/GdiObject.h"
#include "platform/Types.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

inline constexpr UINT kTrayIconMessage = WM_APP + 1;
// The tray-style notification that older tools post; handled like the icon's.
inline constexpr UINT kLegacyTrayMessage = 0x0402;

class TrayIcon {
 public:
  struct Actions {
    std::function<void()> restore;  // the second branch of ToggleWindowShown
    std::function<void()> exit;     // the menu's "退出": asks the window to close
  };

  TrayIcon(HWND window, HWND application, Actions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void ShowBalloon(const quorvel::Text& title, const quorvel::Text& text, int seconds);
  // The icon's tip: the program's name, and below it how receiving stands
  // (nothing more for an empty text).
  void SetTipDetail(const quorvel::Text& detail);
  void MinimizeToTray();
  void ToggleWindowShown();

  // The icon's and the menu's messages, and the shell's restart; true when handled.
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void Add();
  quorvel::Text Tip() const;
  void ShowMenu();

  HWND window_;
  HWND application_;
  Actions actions_;
  UINT taskbarCreated_;
  HICON icon_;
  quorvel::Text tipDetail_;
  GdiObject<HBITMAP> about_;
};

}  // namespace quorvel
