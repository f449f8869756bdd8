// What the model tells the main window to show, the tray balloons, the hook
// library and the three timers.
#include "app/QuorvelForm.h"

#include <commctrl.h>

#include "helper/ovHelper.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel {

using quorvel::win32::FromHwnd;
using quorvel::win32::W;

quorvel::HWnd QuorvelForm::MainWindow() { return FromHwnd(handle_); }

quorvel::HWnd QuorvelForm::ApplicationWindow() { return FromHwnd(application_.Handle()); }

// Centres the window in the work area, which is the primary monitor's desktop without the taskbar.
// FitToWindowDpi relies on it too when the density differs from the system's.
void QuorvelForm::SetWindowSize(int width, int height) {
  RECT desktop{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  // The left and top edges must be added back because the work area need not start at 0. With a
  // taskbar on the left, left 60, right 1920 and width 800 give 60 + (1860 - 800) / 2 = 590.
  const int x = desktop.left + (desktop.right - desktop.left - width) / 2;
  const int y = desktop.top + (desktop.bottom - desktop.top - height) / 2;
  ::SetWindowPos(handle_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes the outer size, frame included, from the window as it stands, so the size must be set
// before this is called. A later density change overwrites it.
void QuorvelForm::FixWindowSize() {
  RECT r{};
  ::GetWindowRect(handle_, &r);
  fixedSize_ = SIZE{r.right - r.left, r.bottom - r.top};
}

void QuorvelForm::SetCaption(const quorvel::Text& caption) { ::SetWindowTextW(handle_, W(caption)); }

void QuorvelForm::ShowControl(const quorvel::ControlState& control) {
  controls_.Show(control);
  if (control.name == u"RevNum") ShowTodayCount();  // the count comes from the log, not the table
  // The button beside the path is a separate window outside controls_, so it has to follow the
  // field's state here. A read-only field disables it as well.
  if (control.name == u"GlobalPath") ::EnableWindow(pathButton_, control.enabled && !control.readOnly);
}

// TCM_SETCURSEL moves the tab without sending a selection notification, so the page's controls and
// the record list are switched by hand below.
void QuorvelForm::ShowPage(const quorvel::Text& pageName) {
  const auto& pages = ControlHost::Pages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == pageName) ::SendMessageW(tab_, TCM_SETCURSEL, i, 0);
  controls_.SelectPage(pageName);
  records_.SetVisible(pageName == kRecordPage);
}

void QuorvelForm::SetPlanButton(const quorvel::Text& caption, std::uint32_t captionColour, int imageIndex) {
  plan_.Set(caption, captionColour, imageIndex);
}

// The flag is set even when there is no tray icon yet, because ShowAtStart reads it to decide
// whether the first showing is skipped.
void QuorvelForm::MinimizeApplication() {
  hiddenToTray_ = true;
  if (tray_) tray_->MinimizeToTray();
}

void QuorvelForm::RestoreApplication() {
  hiddenToTray_ = false;
  application_.Restore();
}

bool QuorvelForm::IsMinimized() { return ::IsIconic(handle_) != FALSE; }

void QuorvelForm::ShowNormal() { ::ShowWindow(handle_, SW_RESTORE); }

void QuorvelForm::Show() {
  hiddenToTray_ = false;
  ::ShowWindow(handle_, SW_SHOW);
}

void QuorvelForm::ShowAtStart() {
  if (hiddenToTray_ || !handle_) return;
  ::ShowWindow(application_.Handle(), SW_SHOWNA);
  ::ShowWindow(handle_, SW_SHOWNORMAL);
  ::UpdateWindow(handle_);
}

void QuorvelForm::SuppressCriticalErrorBoxes() { ::SetErrorMode(SEM_FAILCRITICALERRORS); }

void QuorvelForm::ShowReceivingState(const quorvel::Text& text) {
  ::SetWindowTextW(stateLine_, quorvel::win32::W(text));
  if (tray_) tray_->SetTipDetail(text);
}

void QuorvelForm::ShowBalloon(const quorvel::Text& title, const quorvel::Text& text, int seconds) {
  if (tray_) tray_->ShowBalloon(title, text, seconds);
}

// The leading :: picks the library's function; without it the method would call itself.
void QuorvelForm::StartHook(std::uint32_t processId) { ::StartHook(processId); }

void QuorvelForm::EndHook() { ::EndHook(); }

// Timer ids are the index plus one, since a window's timer id must not be 0: index 2 runs as id 3.
// Enabling a running timer replaces it and restarts its countdown.
void QuorvelForm::SetEnabled(quorvel::FormTimer timer, bool enabled) {
  const auto index = static_cast<std::size_t>(timer);
  TimerState& state = timers_[index];
  state.enabled = enabled;
  if (enabled)
    ::SetTimer(handle_, index + 1, state.interval, nullptr);
  else
    ::KillTimer(handle_, index + 1);
}

void QuorvelForm::SetInterval(quorvel::FormTimer timer, std::uint32_t milliseconds) {
  const auto index = static_cast<std::size_t>(timer);
  TimerState& state = timers_[index];
  // Setting the same interval again must not restart the countdown, or frequent calls could keep
  // the timer from ever firing. For a disabled timer the new value is only stored, and SetEnabled
  // uses it later.
  if (state.interval == milliseconds) return;
  state.interval = milliseconds;
  // A new interval starts the countdown again, as a running timer's does.
  if (state.enabled) ::SetTimer(handle_, index + 1, state.interval, nullptr);
}

}  // namespace quorvel
