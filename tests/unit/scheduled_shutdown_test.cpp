// The scheduled shutdown: the minute, the weekday, the question and its countdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unattended/ScheduledShutdown.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

// The result points to const settings for 8:30, so a test that needs another field value has to
// copy the object and change the copy.
std::shared_ptr<const ShutdownSettings> Settings(int weekEntry, Text delay = u"30") {
  auto s = std::make_shared<ShutdownSettings>();
  s->enabled = true;
  s->hour = 8;
  s->minute = 30;
  s->weekEntry = weekEntry;
  s->delayText = std::move(delay);
  return s;
}

// 2026-12-13 is a Sunday, 2026-12-14 a Monday.
LocalTime TimeOn(int day, int h, int m, int sec) { return {2026, 12, day, h, m, sec, 0, day == 13 ? 0 : day - 13}; }

TEST(ShutdownClock, FiresAtAnyTickWithinTheSetMinute) {
  struct Case {
    LocalTime now;
    bool enabled;
    bool fires;
  };
  // The edges of the minute are 8:30:00 and 8:30:59, which fire, and 8:29:59, which does not.
  // 20:30 must stay quiet, so the hour is compared on the 24-hour clock.
  const std::vector<Case> cases = {
      {TimeOn(14, 8, 30, 0), true, true},   {TimeOn(14, 8, 30, 1), true, true},  {TimeOn(14, 8, 30, 59), true, true},
      {TimeOn(14, 8, 29, 59), true, false}, {TimeOn(14, 20, 30, 0), true, false}, {TimeOn(14, 8, 30, 0), false, false},
  };
  for (const auto& c : cases) {
    SimPlatform s(c.now);
    auto settings = std::make_shared<ShutdownSettings>(*Settings(0));
    settings->enabled = c.enabled;
    ShutdownClock clock;
    // The returned flag and the number of threads started have to agree: a tick that reports a
    // start starts one thread, and one that reports none leaves the thread count at zero.
    EXPECT_EQ(clock.Tick(s, settings, 0x10), c.fires) << c.now.hour << ":" << c.now.minute << ":" << c.now.second;
    EXPECT_EQ(s.threads.Started(), c.fires ? 1 : 0);
  }
}

// The timer ticks late and unevenly on a busy PC: the shutdown starts at the
// first tick within the set minute, once a day.
TEST(ShutdownClock, StartsOnceADayHoweverTheTicksFallInTheSetMinute) {
  const auto at = [](int day, int h, int m, int sec, int ms) {
    LocalTime t = TimeOn(day, h, m, sec);
    t.millisecond = ms;
    return t;
  };
  struct Case {
    const char* what;
    LocalTime firstTick;
    // The first tick comes before any gap, so n gaps make n + 1 ticks. 121 gaps of 500 ms run from
    // 8:30:00.100 to 8:31:00.600 and so cover the rest of the set minute.
    std::vector<std::uint64_t> gapsMs;  // between the ticks
    std::vector<std::string> startedAt;
  } cases[] = {
      {"jitter jumps over second 00", at(14, 8, 29, 59, 600), {1500, 1000, 1000}, {"14 8:30:1"}},
      {"two ticks in second 00, then the whole minute", at(14, 8, 30, 0, 100), std::vector<std::uint64_t>(121, 500),
       {"14 8:30:0"}},
      {"the first tick late in the minute, and the next day", at(14, 8, 30, 59, 0), {1000, 86370000, 1000},
       {"14 8:30:59", "15 8:30:30"}},
  };
  // In the first case 8:29:59.600 plus 1500 ms is 8:30:01.100, hence the start at second 1. In the
  // last, 1000 ms leads to 8:31:00 and 86370000 ms, which is 30 seconds short of a day, to 8:30:30
  // the next day. The tick one second later must not start again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPlatform s(c.firstTick);
    const auto settings = Settings(0);
    // One clock takes all ticks of a case, because the once-a-day rule can only show across
    // several calls on the same object.
    ShutdownClock clock;
    std::vector<std::string> started;
    const auto tick = [&] {
      if (!clock.Tick(s, settings, 0x10)) return;
      const LocalTime now = s.clock.Now();
      started.push_back(std::to_string(now.day) + " " + std::to_string(now.hour) + ":" + std::to_string(now.minute) +
                        ":" + std::to_string(now.second));
    };
    tick();
    for (const std::uint64_t gap : c.gapsMs) {
      s.clock.Advance(gap);
      tick();
    }
    EXPECT_EQ(started, c.startedAt);
    EXPECT_EQ(s.threads.Started(), static_cast<int>(c.startedAt.size()));
  }
}

TEST(ShutdownTask, AsksOnlyOnTheChosenWeekday) {
  struct Case {
    int weekEntry;
    int day;
    bool asks;
  };
  // Entry 0 asks on both days tried, and entry 1 on Monday only. Entry 7 means Sunday, although
  // LocalTime numbers Sunday 0, so the two have to be matched up. Entry -1, a list with nothing
  // selected, asks nothing.
  for (const Case c : {Case{0, 13, true}, Case{0, 14, true}, Case{7, 13, true}, Case{7, 14, false}, Case{1, 14, true},
                       Case{1, 13, false}, Case{-1, 14, false}}) {
    SimPlatform s(TimeOn(c.day, 8, 30, 0));
    RunShutdownTask(s, *Settings(c.weekEntry), 0x10);
    EXPECT_EQ(s.notices.Shown().size(), c.asks ? 1u : 0u) << c.weekEntry << " on " << c.day;
  }
}

TEST(CountDownToShutdown, PowersOffOnOkOnly) {
  for (const int answer : {win::IDOK, win::IDCANCEL}) {
    SimPlatform s;
    // The answer is queued first because the question is asked and answered inside the call below.
    s.notices.QueueAnswer(answer);
    CountDownToShutdown(s, 60, 0x10);
    const auto boxes = s.notices.Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Quorvel：您设置的定时关机即将执行！倒计时 ( 60 ) 秒");
    EXPECT_EQ(boxes[0].caption, u"定时关机提示");
    EXPECT_EQ(boxes[0].flags, win::MB_OKCANCEL | win::MB_ICONWARNING);
    EXPECT_EQ(s.threads.Started(), 1);  // the countdown
    EXPECT_EQ(s.shell.ExitRequests(), answer == win::IDOK ? std::vector<std::uint32_t>{9} : std::vector<std::uint32_t>{});
  }
}

TEST(ShutdownDelaySeconds, ReadsTheTextOr30) {
  EXPECT_EQ(ShutdownDelaySeconds(u"120"), 120);
  EXPECT_EQ(ShutdownDelaySeconds(u"abc"), 30);
  EXPECT_EQ(ShutdownDelaySeconds(u""), 30);
}

struct Box {
  HWnd box;
  HWnd button;
};

// The message box as the system shows it: its OK button has the identifier
// IDOK and the system's caption for OK.
Box ShowBox(SimPlatform& s, const Text& buttonCaption, int buttonId = win::IDOK, bool shown = true) {
  // The box is created before its button, since the button needs the box's handle as its parent.
  // Passing another buttonId gives a box without an IDOK button, and shown = false one that is
  // still hidden.
  sim::SimWindowSpec spec;
  spec.className = u"#32770";
  spec.title = u"定时关机提示";
  spec.visible = shown;
  const HWnd box = s.desktop.CreateWindow(spec);
  sim::SimWindowSpec b;
  b.className = u"Button";
  b.title = buttonCaption;
  b.parent = box;
  b.controlId = buttonId;
  return {box, s.desktop.CreateWindow(b)};
}

// The captions stand in the order they were set, and pressedAt has one tick for each Enter key
// posted to the button.
struct Countdown {
  std::vector<Text> captions;
  std::vector<std::uint64_t> pressedAt;
};

// This reads the desktop's event record after the countdown has returned. Messages to other
// windows are skipped, and a key press counts only when it was posted, not sent.
Countdown CountdownOn(SimPlatform& s, HWnd button) {
  Countdown c;
  for (const auto& e : s.desktop.Events()) {
    if (e.message.window != button) continue;
    if (e.message.msg == win::WM_SETTEXT) c.captions.push_back(e.message.text);
    if (e.message.msg == win::WM_KEYDOWN && e.kind == sim::SimEvent::Kind::Posted) {
      EXPECT_EQ(e.message.wParam, win::VK_RETURN);
      c.pressedAt.push_back(e.tick);
    }
  }
  return c;
}

TEST(ShutdownCountdown, RelabelsEachSecondThenPressesOk) {
  SimPlatform s;
  Box box{};
  // The box appears while the countdown is already looking for it. The lambda fills the outer
  // variable, so the handles in it are valid only after RunShutdownCountdown has got past 250 ms.
  s.clock.Schedule(250, [&] { box = ShowBox(s, u"确定"); });
  RunShutdownCountdown(s, 3);
  const Countdown c = CountdownOn(s, box.button);
  EXPECT_EQ(c.captions, (std::vector<Text>{u"确定(2)", u"确定(1)", u"确定(0)"}));
  ASSERT_EQ(c.pressedAt.size(), 1u);
  // The expected time is 300 + 2700 + 200 = 3200 ms, and anything from 3100 to 3300 passes.
  EXPECT_NEAR(static_cast<double>(s.clock.ElapsedMs()), 300 + 3 * 900 + 2 * 100, 100);
}

// The box's buttons speak the system's language; the countdown keeps the
// system's caption and presses the OK button on any system.
TEST(ShutdownCountdown, CountsDownOnTheOkButtonInTheSystemsOwnCaption) {
  struct Case {
    Text ok;
    std::vector<Text> captions;
  };
  // The new caption is the old one with the seconds left in brackets, so the ampersand of "&OK"
  // has to survive each relabelling.
  for (const Case& c : {Case{u"确定", {u"确定(2)", u"确定(1)", u"确定(0)"}}, Case{u"OK", {u"OK(2)", u"OK(1)", u"OK(0)"}},
                        Case{u"&OK", {u"&OK(2)", u"&OK(1)", u"&OK(0)"}}}) {
    SimPlatform s;
    Box box{};
    s.clock.Schedule(250, [&] { box = ShowBox(s, c.ok); });
    // A countdown that never finds the button waits for the user; he answers.
    s.clock.Schedule(60000, [&] { s.desktop.DestroyWindow(box.box); });
    RunShutdownCountdown(s, 3);
    const Countdown seen = CountdownOn(s, box.button);
    EXPECT_EQ(seen.captions, c.captions) << TextToUtf8(c.ok);
    EXPECT_EQ(seen.pressedAt.size(), 1u) << TextToUtf8(c.ok);
  }
}

// A box is shown once its buttons bear the system's captions; one found while
// it is still being made up is looked at again until then.
TEST(ShutdownCountdown, ReadsTheOkCaptionOnceTheBoxIsShown) {
  SimPlatform s;
  Box box = ShowBox(s, u"", win::IDOK, false);
  // The caption is set before the box turns visible, because the countdown takes a visible box as
  // finished. A caption read too early would be empty and give "(1)" instead of "OK(1)".
  s.clock.Schedule(350, [&] {
    s.desktop.SetTitle(box.button, u"OK");
    s.desktop.SetVisible(box.box, true);
  });
  s.clock.Schedule(60000, [&] { s.desktop.DestroyWindow(box.box); });
  RunShutdownCountdown(s, 2);
  const Countdown c = CountdownOn(s, box.button);
  EXPECT_EQ(c.captions, (std::vector<Text>{u"OK(1)", u"OK(0)"}));
  EXPECT_EQ(c.pressedAt.size(), 1u);
}

TEST(ShutdownCountdown, ButtonNotFoundWaitsForTheUserUntilTheBoxCloses) {
  SimPlatform s;
  Box box{};
  // A box without a "确定" and without an IDOK button.
  s.clock.Schedule(100, [&] { box = ShowBox(s, u"OK", win::IDCANCEL); });
  // The box stays open 15 seconds longer than the 30-second countdown, so a key pressed when the
  // time ran out would show up in the events. The upper bound below allows 200 ms for noticing
  // that the box has closed.
  s.clock.Schedule(45000, [&] { s.desktop.DestroyWindow(box.box); });
  RunShutdownCountdown(s, 30);
  for (const auto& e : s.desktop.Events()) EXPECT_NE(e.message.msg, win::WM_KEYDOWN);
  EXPECT_GE(s.clock.ElapsedMs(), 45000u);
  EXPECT_LT(s.clock.ElapsedMs(), 45200u);
}

TEST(ShutdownCountdown, AnsweredBoxEndsIt) {
  SimPlatform s;
  Box box = ShowBox(s, u"确定");
  // The user answers 2.5 seconds into a 30-second countdown. It has to end before 4 seconds
  // without pressing a key, rather than count on for a window that is gone.
  s.clock.Schedule(2500, [&] { s.desktop.DestroyWindow(box.box); });
  RunShutdownCountdown(s, 30);
  for (const auto& e : s.desktop.Events()) EXPECT_NE(e.message.msg, win::WM_KEYDOWN);
  EXPECT_LT(s.clock.ElapsedMs(), 4000u);
}

TEST(ShutdownCountdown, StopsLookingForABoxThatNeverComes) {
  SimPlatform s;
  RunShutdownCountdown(s, 30);
  // With no box at all, the search gives up at exactly the limit, whatever number of seconds was
  // asked for.
  EXPECT_EQ(s.clock.ElapsedMs(), kCountdownLookLimitMs);
}

}  // namespace
}  // namespace quorvel
