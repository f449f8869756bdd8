#pragma once
// Switching an unattended PC off at a set minute, after a question whose OK
// button presses itself when nobody answers.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Platform.h"

namespace quorvel {

inline constexpr char16_t kShutdownCaption[] = u"定时关机提示";
inline constexpr std::uint32_t kShutdownFlags = 9;  // EWX_SHUTDOWN | EWX_POWEROFF, not forced
// How long the countdown looks for its box before giving up: the box is shown
// right after the countdown starts, so a box missing this long never comes.
inline constexpr std::uint32_t kCountdownLookLimitMs = 60000;

// The settings of the group "无人值守自动关机", as the controls hold them.
struct ShutdownSettings {
  bool enabled = false;    // ckAutoShutDown
  int hour = 0;            // EdtShutTime
  int minute = 0;
  int weekEntry = 0;       // EdtShutWeek: 0 every day, 1..7 Monday..Sunday, -1 none selected
  Text delayText = u"30";  // EdtShutDelay
};

// The countdown length: the delay text as a whole number, 30 otherwise.
std::int32_t ShutdownDelaySeconds(const Text& delayText);

// The clock timer's side of the shutdown (main thread). The timer ticks about
// once a second, but late and unevenly on a busy PC: any tick within the set
// minute starts the shutdown task, once a day. A day whose set minute passes
// without a tick (the PC asleep, the program started later) has no shutdown:
// one hours late would switch off a PC someone is using by then.
class ShutdownClock {
 public:
  // One tick: starts the shutdown task on its own thread when the time is in
  // the set minute and the task has not started for it today. Returns whether
  // a task was started.
  bool Tick(Platform& p, const std::shared_ptr<const ShutdownSettings>& settings, HWnd owner);

 private:
  // The day and minute of the last start; a minute set anew starts again.
  std::optional<LocalTime> started_;
};

// The shutdown task: the weekday rule, then CountDownToShutdown.
void RunShutdownTask(Platform& p, const ShutdownSettings& settings, HWnd owner);

// Asks (with the countdown on a thread of its own) and shuts down on OK.
void CountDownToShutdown(Platform& p, std::int32_t delaySeconds, HWnd owner);

// The box's OK button and its caption as the system gave it: "确定" on a
// Chinese system, found by that caption; on any other the box's IDOK button,
// whatever it reads. None while it cannot be told yet.
struct ShutdownButton {
  HWnd window = 0;
  Text caption;
};
ShutdownButton FindShutdownOkButton(Platform& p, HWnd box);

// The countdown: relabels the OK button each second ("确定(29)" on a Chinese
// system, "OK(29)" on an English one) and presses it at the end.
void RunShutdownCountdown(Platform& p, std::int32_t delaySeconds);

Text ShutdownQuestion(std::int32_t delaySeconds);

}  // namespace quorvel
