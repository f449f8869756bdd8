/*
 * Watches the wall clock for the set minute and asks the user before switching the PC off.
 * ShutdownClock::Tick keeps the last look, the last start and the pending shutdown between timer
 * ticks. When a shutdown is due and its wait is over, Tick starts a thread for
 * CountDownToShutdown, which starts a second one for RunShutdownCountdown and then blocks in the
 * message box. Those two meet only through the box's window: the countdown presses OK, and that
 * answer leads to ExitWindowsEx.
 */
#include "core/unattended/ScheduledShutdown.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "core/records/WallClockWatch.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

std::int32_t ShutdownDelaySeconds(const Text& delayText) {
  const std::string s = TextToUtf8(delayText);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be a number in range: "45s", " 45" and an overflowing value give 30, while
  // "-5" parses and is returned.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 30;
  return value;
}

Text ShutdownQuestion(std::int32_t delaySeconds) {
  return u"Quorvel：您设置的定时关机即将执行！倒计时 ( " + IntToText(delaySeconds) + u" ) 秒";
}

namespace {

// Whether the weekday entry takes this day: 0 every day, 1..7 Monday..Sunday.
bool ShutdownDay(int weekEntry, const LocalTime& t) {
  if (weekEntry == 0) return true;
  return weekEntry == (t.dayOfWeek == 0 ? 7 : t.dayOfWeek);
}

}  // namespace

bool ShutdownClock::Tick(Platform& p, const std::shared_ptr<const ShutdownSettings>& settings, HWnd owner,
                         const Busy& busy) {
  const LocalTime now = p.clock.Now();
  const std::uint32_t tick = p.clock.GetTickCount();
  // Stored before the enabled check, so the first tick after switching the setting on still has a
  // recent look to compare with.
  const std::optional<Look> before = std::exchange(last_, Look{now, tick});
  if (!settings->enabled) {
    dueSinceTick_.reset();
    return false;
  }
  LocalTime setMinute = now;
  setMinute.hour = settings->hour;
  setMinute.minute = settings->minute;
  setMinute.second = 0;
  setMinute.millisecond = 0;
  const std::int64_t at = LocalTimeMs(setMinute);
  // With 23:00 set and ticks at 22:59:58 and 23:02:10, the minute is over, but the earlier look
  // lies before it, so it still counts as reached.
  const std::int64_t current = LocalTimeMs(now);
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  const bool timerRan = before && tick - before->tick < kShutdownTimerGapMs;
  // The set minute is now, or passed since the tick before (a late tick, a
  // busy PC, the clock put forward over it).
  const bool reached = current >= at && (current < at + 60000 || (timerRan && LocalTimeMs(before->wall) < at));
  // Without this, later ticks inside the same minute would start further countdowns.
  const bool done = started_ && started_->hour == settings->hour && started_->minute == settings->minute &&
                    tick - started_->tick < kShutdownMinGapMs;
  // The weekday is tested only here, so a wait for transfers that runs past midnight still ends in
  // a shutdown.
  if (!dueSinceTick_ && reached && !done && ShutdownDay(settings->weekEntry, now)) dueSinceTick_ = tick;
  if (!dueSinceTick_) return false;
  if (busy && busy() && tick - *dueSinceTick_ < kShutdownWaitForTransfersMs) return false;
  started_ = Started{tick, settings->hour, settings->minute};
  dueSinceTick_.reset();
  Platform* platform = &p;
  const std::int32_t delay = ShutdownDelaySeconds(settings->delayText);
  // The thread holds a bare pointer, so the Platform must outlive it; the settings need not.
  p.threads.Start([platform, delay, owner] { CountDownToShutdown(*platform, delay, owner); });
  return true;
}

void RunShutdownTask(Platform& p, const ShutdownSettings& settings, HWnd owner) {
  if (settings.weekEntry != 0) {
    const int today = p.clock.Now().dayOfWeek == 0 ? 7 : p.clock.Now().dayOfWeek;  // 1 Monday ... 7 Sunday
    if (settings.weekEntry != today) return;
  }
  CountDownToShutdown(p, ShutdownDelaySeconds(settings.delayText), owner);
}

void CountDownToShutdown(Platform& p, std::int32_t delaySeconds, HWnd owner) {
  Platform* platform = &p;
  // Must come before MessageBox, which returns only when the box has been answered.
  p.threads.Start([platform, delaySeconds] { RunShutdownCountdown(*platform, delaySeconds); });
  const int answer = p.notices.MessageBox(owner, ShutdownQuestion(delaySeconds), kShutdownCaption,
                                          win::MB_OKCANCEL | win::MB_ICONWARNING);
  if (answer != win::IDOK) return;
  // Windows refuses ExitWindowsEx to a process that has not enabled this privilege.
  p.shell.EnableShutdownPrivilege();
  p.shell.ExitWindowsEx(kShutdownFlags);
}

ShutdownButton FindShutdownOkButton(Platform& p, HWnd box) {
  const Text buttonClass = qq::kButtonClass;
  const Text ok = qq::kConfirmOk;
  if (const HWnd chinese = p.desktop.FindWindowEx(box, 0, &buttonClass, &ok)) return {chinese, ok};
  // The box's own buttons follow the system's display language ("OK" on an
  // English system). Their captions are final once the box is shown.
  if (!p.desktop.IsWindowVisible(box)) return {};
  const HWnd button = p.desktop.GetDlgItem(box, win::IDOK);
  if (button == 0 || p.desktop.GetClassName(button, 256) != buttonClass) return {};
  return {button, p.desktop.GetWindowText(button, 256)};
}

void RunShutdownCountdown(Platform& p, std::int32_t delaySeconds) {
  const Text dialogClass = qq::kDialogClass;
  const Text caption = kShutdownCaption;
  HWnd box = 0;
  ShutdownButton button;
  std::int32_t i = 0;
  std::uint32_t lookedMs = 0;
  for (;;) {
    if (box == 0) box = p.desktop.FindWindow(&dialogClass, &caption);
    if (box != 0 && button.window == 0) button = FindShutdownOkButton(p, box);
    if (button.window != 0) {
      // Counts only passes with a known button, each about a second (900 ms here, 100 ms below).
      // From 30 the first label shows 29 and the last 0.
      ++i;
      p.clock.Sleep(900);
      if (p.desktop.IsWindow(box))
        p.desktop.SendTextMessage(button.window, win::WM_SETTEXT, 0,
                                  button.caption + u"(" + IntToText(delaySeconds - i) + u")");
    }
    if (box != 0 && !p.desktop.IsWindow(box)) return;  // answered
    if (delaySeconds < 0 || i >= delaySeconds) {
      // The box's own modal loop turns Enter on its default button into OK.
      if (button.window != 0) p.desktop.PostMessage(button.window, win::WM_KEYDOWN, win::VK_RETURN, 0);
      return;
    }
    // The limit applies only until the box is found.
    if (box == 0 && lookedMs >= kCountdownLookLimitMs) return;
    p.clock.Sleep(100);
    lookedMs += 100;
  }
}

}  // namespace quorvel
