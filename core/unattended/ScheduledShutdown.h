#pragma once
// Switching an unattended PC off at a set minute, after a question whose OK
// button presses itself when nobody answers.
#include <cstdint>
#include <functional>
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

// How long the shutdown waits, after its minute, for the transfers being
// written to end: "以后如果没有文件接收时自动关机". A transfer that still
// runs then is one of a file that big or a client that slow; the PC goes
// off all the same (the question's countdown still lets a user stay), and
// the row of the cut transfer is taken up at the next start.
inline constexpr std::uint32_t kShutdownWaitForTransfersMs = 30u * 60 * 1000;
// Two shutdowns at one set minute are at least this far apart by the tick
// count: a clock set back after the day's shutdown brings its minute round
// again, and put forward a day it skips one; neither makes a second shutdown
// of one real day, nor a day without one.
inline constexpr std::uint32_t kShutdownMinGapMs = 12u * 60 * 60 * 1000;
// A tick this long after the one before it follows a stop of the timer
// (receiving was off) or a PC asleep: the minute that passed meanwhile is not
// caught up.
inline constexpr std::uint32_t kShutdownTimerGapMs = 60u * 60 * 1000;

// The clock timer's side of the shutdown (main thread). The timer ticks about
// once a second, but late and unevenly on a busy PC: the first tick within
// or after the set minute starts the shutdown task, however late it comes
// (the minute passed between it and the tick before, up to
// kShutdownTimerGapMs before), once a day, on the days the weekday entry
// names. A day whose set minute passed while the timer did not run (receiving
// off, the program not started, the PC asleep) has no shutdown: hours late,
// it would switch off a PC someone is using by then. While a transfer is
// being written the task waits for it, up to kShutdownWaitForTransfersMs by
// the tick count.
class ShutdownClock {
 public:
  // Whether a transfer is being written now: a save batch runs, or the
  // completion watcher has a transfer (TransfersBeingWritten). None: never.
  using Busy = std::function<bool()>;
  // One tick: starts the shutdown task on its own thread when the day's set
  // minute has come and its transfers ended (or the wait's bound passed).
  // Returns whether a task was started.
  bool Tick(Platform& p, const std::shared_ptr<const ShutdownSettings>& settings, HWnd owner,
            const Busy& busy = {});

 private:
  struct Look {
    LocalTime wall;
    std::uint32_t tick = 0;
  };
  struct Started {
    std::uint32_t tick = 0;
    int hour = 0, minute = 0;  // a minute set anew starts again
  };
  std::optional<Look> last_;
  std::optional<Started> started_;
  std::optional<std::uint32_t> dueSinceTick_;  // the minute came; waiting for its transfers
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
