/*
 * Keeps one notification-area icon for a window and turns its mouse messages into showing, hiding
 * or a menu. The constructor adds the icon and the destructor removes it; in between, tips and
 * balloons modify it through the same window and id. The owner must pass its window messages to
 * HandleMessage, or clicks and a shell restart go unnoticed. Showing the window and exiting are
 * left to the callbacks in Actions.
 */
#include "app/TrayIcon.h"

#include <shellapi.h>

#include <algorithm>

#include "app/AboutPicture.h"
#include "app/AppIcon.h"
#include "platform/win32/WinText.h"

namespace quorvel {

namespace {

// The shell identifies the icon by window and id together, so adding, modifying and deleting must
// all use this value.
constexpr UINT kIconId = 1;
constexpr wchar_t kHint[] = L"Orvane软件 -Quorvel";
constexpr char16_t kMinimizedTitle[] = u"OrvaneQuorvel";
constexpr char16_t kMinimizedText[] = u"软件已经最小化,如果打开,请单击左键!";
constexpr int kMinimizedSeconds = 10;
enum MenuCommand : UINT { kMenuShowHide = 1, kMenuExit = 2, kMenuAbout = 3 };

// Cuts the text to fit and always terminates it: an array of 64 takes at most 63 characters.
template <std::size_t N>
void CopyText(wchar_t (&target)[N], const quorvel::Text& text) {
  const std::size_t count = std::min(text.size(), N - 1);
  std::copy_n(quorvel::win32::W(text), count, target);
  target[count] = L'\0';
}

NOTIFYICONDATAW IconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

}  // namespace

TrayIcon::TrayIcon(HWND window, HWND application, Actions actions)
    : window_(window),
      application_(application),
      actions_(std::move(actions)),
      taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")),
      icon_(LoadAppIcon(true)) {
  Add();
}

TrayIcon::~TrayIcon() {
  NOTIFYICONDATAW data = IconData(window_);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
}

// Also runs after a shell restart, so it builds the tip from the current detail.
void TrayIcon::Add() {
  NOTIFYICONDATAW data = IconData(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayIconMessage;
  data.hIcon = icon_;
  CopyText(data.szTip, Tip());
  ::Shell_NotifyIconW(NIM_ADD, &data);
}

quorvel::Text TrayIcon::Tip() const {
  quorvel::Text tip = quorvel::win32::FromW(kHint);
  if (!tipDetail_.empty()) tip += u"\n" + tipDetail_;
  return tip;
}

void TrayIcon::SetTipDetail(const quorvel::Text& detail) {
  // An unchanged detail costs no call to the shell.
  if (detail == tipDetail_) return;
  tipDetail_ = detail;
  NOTIFYICONDATAW data = IconData(window_);
  data.uFlags = NIF_TIP;
  CopyText(data.szTip, Tip());
  ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::ShowBalloon(const quorvel::Text& title, const quorvel::Text& text, int seconds) {
  NOTIFYICONDATAW data = IconData(window_);
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  // The shell takes milliseconds, so 10 seconds become 10000; newer Windows versions go by their
  // own display time.
  data.uTimeout = static_cast<UINT>(seconds) * 1000;
  CopyText(data.szInfoTitle, title);
  CopyText(data.szInfo, text);
  ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::MinimizeToTray() {
  ShowBalloon(kMinimizedTitle, kMinimizedText, kMinimizedSeconds);
  ::ShowWindow(window_, SW_HIDE);
  if (::IsWindowVisible(application_)) ::ShowWindow(application_, SW_HIDE);
}

void TrayIcon::ToggleWindowShown() {
  // A minimised window still counts as visible here, so it is hidden rather than restored.
  if (::IsWindowVisible(window_)) {
    MinimizeToTray();
    return;
  }
  if (actions_.restore) actions_.restore();
}

void TrayIcon::ShowMenu() {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  // BtnAbout: a picture only; choosing it does nothing.
  if (!about_.Get()) about_ = MakeAboutPicture();
  // The menu does not own a bitmap item, so about_ keeps the picture for the next opening.
  if (about_.Get()) ::AppendMenuW(menu, MF_BITMAP, kMenuAbout, reinterpret_cast<LPCWSTR>(about_.Get()));
  ::AppendMenuW(menu, MF_STRING, kMenuShowHide, L"显示/隐藏");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kMenuExit, L"退出");
  POINT at{};
  ::GetCursorPos(&at);
  // Without the foreground the menu would not close when clicked beside.
  ::SetForegroundWindow(window_);
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
  ::DestroyMenu(menu);
  ::PostMessageW(window_, WM_NULL, 0, 0);
  // Commands run after the menu is destroyed, so a callback never meets it open.
  if (chosen == kMenuShowHide) ToggleWindowShown();
  if (chosen == kMenuExit && actions_.exit) actions_.exit();
}

bool TrayIcon::HandleMessage(UINT msg, WPARAM, LPARAM lParam) {
  // Registration returns 0 on failure; without the second test the WM_NULL posted by ShowMenu,
  // also 0, would add the icon again.
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    Add();
    return true;
  }
  if (msg == kTrayIconMessage) {
    if (lParam == WM_LBUTTONDBLCLK) {
      // The toggle looks only at window_, so a minimised application window has to be restored
      // separately first.
      if (::IsIconic(application_)) ::ShowWindow(application_, SW_RESTORE);
      ToggleWindowShown();
    } else if (lParam == WM_RBUTTONUP) {
      ShowMenu();
    }
    return true;
  }
  // Here a single press of the button acts, whereas the icon's own message needs a double click or
  // a release.
  if (msg == kLegacyTrayMessage) {
    if (lParam == WM_LBUTTONDOWN) ToggleWindowShown();
    if (lParam == WM_RBUTTONDOWN) ShowMenu();
    return true;
  }
  return false;
}

}  // namespace quorvel
