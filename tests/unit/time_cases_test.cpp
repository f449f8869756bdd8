// The time axis of a long unattended run, case by case: rounds of tries come
// by the tick count while the row tells their real time of day, today's count
// is of the day a file came and is drawn again at midnight, the scheduled
// shutdown comes once a day after the transfers however late its tick, and
// the waits hold across the tick count's 49.7-day wrap.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeSaveClient.h"
#include "core/discovery/WindowScanner.h"
#include "core/records/OfferLedger.h"
#include "core/unattended/ScheduledShutdown.h"
#include "core/watching/CompletionWatcher.h"
#include "discovery_fixture.h"
#include "form_fixture.h"
#include "log/QueuedLogPorts.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

// A few seconds before the tick count wraps.
constexpr std::uint32_t kBeforeWrap = 0xFFFFFFFFu - 4000;
// 2026-12-15 is a Tuesday.
constexpr LocalTime kNineOClock{2026, 12, 15, 9, 0, 0, 0, 2};

std::string Clock(const LocalTime& t) {
  return std::to_string(t.day) + " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
         std::to_string(t.second);
}

LocalTime Shifted(SimPlatform& s, std::int64_t ms) {
  return sim::UnixMsToLocalTime(sim::LocalTimeToUnixMs(s.clock.Now()) + ms);
}

constexpr std::int64_t kHourMs = 60 * 60 * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

// The row of an offer given up at 09:00 says "下次重试 09:11"; the clock is set
// five minutes later, and the row then says the time of day the round really
// comes at, five minutes of ticks on; the round itself comes by the ticks.
TEST(TimeCases, ARoundComesByTheTickCountAndItsRowTellsTheRealTime) {
  struct Case {
    const char* what;
    std::uint32_t startTick;
    std::int64_t setBy;  // the clock is set by this much at 09:05
    const char* told;    // the reason the row holds after the next scan
  } cases[] = {
      {"the tick count wraps meanwhile", kBeforeWrap, 0, "保存对话框没有打开（下次重试 09:11）"},
      {"the clock set back an hour", 1000, -kHourMs, "保存对话框没有打开（下次重试 08:11）"},
      {"the clock set forward an hour", 1000, kHourMs, "保存对话框没有打开（下次重试 10:11）"},
      {"a day back, across the wrap", kBeforeWrap, -kDayMs, "保存对话框没有打开（下次重试 09:11）"},
      {"a day forward", 1000, kDayMs, "保存对话框没有打开（下次重试 09:11）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ClientDesk desk(kNineOClock, c.startTick);
    SimPlatform& s = desk.sim;
    desk.shared->runConfiguration.SetTickSource([&s] { return s.clock.GetTickCount(); });
    desk.shared->runConfiguration.PublishRun(u"D:\\收件\\", u"<文件名>", {});
    const auto ledger = desk.shared->runConfiguration.Get()->offers;
    WindowScanner scanner(desk.services, 0);
    scanner.ScanTick(u"5", nullptr);

    const OfferKey key{0x4242, qq::kActionSaveAs, u"a.txt", 0, u"张三"};
    OfferTryResult result;
    Text reason;
    for (int i = 0; i < kMaxOfferTries; ++i) {
      const auto ticket = ledger->Admit(key);
      ASSERT_TRUE(ticket);
      ticket->SetRow(41);
      result = ticket->Failed(OfferFailure::DialogNotOpened);
      reason = FailureReason(OfferFailure::DialogNotOpened, result, s.clock.Now());
      ticket->SetReason(reason);
    }
    EXPECT_EQ(reason, u"保存对话框没有打开（下次重试 09:11）");
    s.clock.Advance(5 * 60000);
    scanner.ScanTick(u"5", nullptr);
    EXPECT_TRUE(desk.log->failures.empty()) << "the clock was not set: the row is right as it is";
    if (c.setBy != 0) s.clock.SetLocalTime(Shifted(s, c.setBy));
    scanner.ScanTick(u"5", nullptr);
    if (c.setBy == 0) {
      EXPECT_TRUE(desk.log->failures.empty());
    } else {
      ASSERT_EQ(desk.log->failures.size(), 1u);
      EXPECT_EQ(desk.log->failures[0].id, 41);
      EXPECT_EQ(desk.log->failures[0].tries, 3);
      EXPECT_TRUE(desk.log->failures[0].givenUp);
      EXPECT_EQ(TextToUtf8(desk.log->failures[0].reason), c.told);
    }
    s.clock.Advance(5 * 60000 - 1);
    EXPECT_FALSE(ledger->Admit(key)) << "ten minutes of ticks have not passed";
    s.clock.Advance(1);
    EXPECT_TRUE(ledger->Admit(key)) << "ten minutes of ticks have passed";
  }
}

// An offer that never comes through: rounds of tries for a day, then given up
// for good with the reason on its row; its contact hears the start reply once.
TEST(TimeCases, AStuckOfferIsTriedForADayAndToldOfOnce) {
  for (const std::uint32_t startTick : {1000u, kBeforeWrap}) {
    SimPlatform s(kNineOClock, startTick);
    auto ledger = std::make_shared<OfferLedger>([&s] { return s.clock.GetTickCount(); });
    const OfferKey key{0x4242, qq::kActionSaveAs, u"a.txt", 0, u"张三"};
    int rounds = 0, tries = 0, startReplies = 0;
    OfferTryResult last;
    Text reason;
    // A scan every minute for thirty days.
    for (int minute = 0; minute < 30 * 24 * 60; ++minute, s.clock.Advance(60000)) {
      auto ticket = ledger->Admit(key);
      if (!ticket) continue;
      ++rounds;
      if (ticket->TakeStartReply()) ++startReplies;
      for (; ticket; ticket = last.givenUp ? nullptr : ledger->Admit(key)) {
        ++tries;
        last = ticket->Failed(OfferFailure::TransferFailed);
        reason = FailureReason(OfferFailure::TransferFailed, last, s.clock.Now());
      }
    }
    EXPECT_EQ(rounds, 6) << startTick << ": at 0, 10 min, 1 h 10, 7 h 10, 13 h 10, 19 h 10";
    EXPECT_EQ(tries, 6 * kMaxOfferTries);
    EXPECT_EQ(startReplies, 1);
    EXPECT_TRUE(last.forGood);
    EXPECT_EQ(last.retryInMs, std::nullopt);
    EXPECT_EQ(reason, u"传输失败（已重试一天，不再重试）");
  }
}

// The row of an offer is stamped with the moment the offer was found, however
// late a log that was held writes it.
TEST(TimeCases, ARowIsStampedWhenItsOfferWasFound) {
  testing::ClientDesk d({2026, 12, 15, 23, 59, 59, 0, 2}, 1000);
  const HWnd chat = d.AddChat(u"张三", testing::Pane(u"root", {testing::Item(u"a.txt", {testing::Button(u"另存为")})}));
  d.Search(chat);
  ASSERT_EQ(d.log->foundAt.size(), 1u);
  EXPECT_EQ(Clock(d.log->foundAt[0]), "15 23:59:59");
}

// Found at 23:59, the file comes at 00:01: it counts for the day it came.
TEST(TimeCases, AFileCountsForTheDayItCame) {
  SimPlatform s({2026, 12, 15, 23, 59, 0, 0, 2});
  test::SaveRig rig(s);
  sim::SimWindowSpec spec;
  spec.className = qq::kWindowClass;
  spec.title = u"张三";
  Offer record;
  record.chatWindow = s.desktop.CreateWindow(spec);
  record.id = 42;
  record.offeredName = u"a.txt";
  record.saveName = u"D:\\Files\\a.txt";
  rig.Show(u"a.txt", true);
  s.files.AddFile(u"D:\\Files\\a.tmp", "part");
  s.clock.Schedule(120000, [&] {
    s.files.DeleteFile(u"D:\\Files\\a.tmp");
    s.files.AddFile(u"D:\\Files\\a.txt", "whole");
    rig.Show(u"a.txt", false);
  });
  CompletionWatcher::Create(rig.services, rig.shared->runConfiguration.Get(), record, std::nullopt);
  s.threads.RunAll();
  const auto at = rig.log->ReceivedAt();
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(Clock(at[0]).substr(0, 7), "16 0:1:") << "a minute after midnight, on the 16th";
}

// Today's count is drawn again once the calendar day changes under the
// window's timers: at midnight, and when the clock is set across one.
TEST(TimeCases, TodaysCountIsDrawnAgainWhenTheDayChanges) {
  struct Step {
    const char* what;
    std::int64_t advanceMs;  // ticks and clock
    std::int64_t setBy;      // then the clock alone
    int drawn;               // draws so far
  };
  const std::vector<Step> steps = {
      {"a second before midnight", 1000, 0, 0},
      {"midnight", 1000, 0, 1},
      {"the same day", kHourMs, 0, 1},
      {"the clock set back across midnight", 0, -2 * kHourMs, 2},
      {"that day again", 60000, 0, 2},
      {"midnight once more", kHourMs, 0, 3},
      {"a day forward", 0, kDayMs, 4},
      {"the day after", 10 * kHourMs, 0, 4},
  };
  SimPlatform s({2026, 12, 15, 23, 59, 58, 0, 2});
  test::PrepareMachine(s);
  test::FormRun run(s);
  int drawn = 0;
  // The window's records and count, drawn again from the log.
  run.model.reset();
  FormCallbacks callbacks;
  callbacks.refreshRecords = [&drawn] { ++drawn; };
  run.model = std::make_unique<QuorvelFormModel>(
      FormServices{s, s.codePage, run.shared, run.rec, run.rec, run.rec, run.rec, callbacks, {}});
  ASSERT_TRUE(run.Model().SetUp());
  for (const Step& step : steps) {
    s.clock.Advance(static_cast<std::uint64_t>(step.advanceMs));
    if (step.setBy != 0) s.clock.SetLocalTime(Shifted(s, step.setBy));
    run.Model().ClientScanned({});  // each scan
    EXPECT_EQ(drawn, step.drawn) << step.what;
  }
}

// The shutdown set for 08:30 every day, on ticks that come late, while files
// are being written, and across changes of the clock.
TEST(TimeCases, TheShutdownComesOnceADayAfterTheTransfersHoweverLateItsTick) {
  struct Step {
    std::uint64_t afterMs;  // since the step before, ticks and clock
    int count = 1;          // that many ticks, afterMs apart
    bool busy = false;      // a transfer is being written at these ticks
    std::int64_t setBy = 0; // the clock set by this much before these ticks
  };
  constexpr std::uint64_t kMinute = 60000;
  struct Case {
    const char* what;
    LocalTime first;
    std::uint32_t startTick;
    std::vector<Step> steps;
    std::vector<std::string> started;
  } cases[] = {
      {"a tick three minutes late", {2026, 12, 14, 8, 29, 58, 0, 1}, 1000, {{195000}}, {"14 8:33:13"}},
      {"a transfer written until 08:40",
       {2026, 12, 14, 8, 29, 30, 0, 1},
       1000,
       {{kMinute, 10, true}, {kMinute, 5}},
       {"14 8:40:30"}},
      {"a transfer that outlasts the wait, across the wrap",
       {2026, 12, 14, 8, 29, 30, 0, 1},
       kBeforeWrap,
       {{kMinute, 60, true}},
       {"14 9:0:30"}},
      {"the clock put forward an hour over the minute",
       {2026, 12, 14, 8, 10, 0, 0, 1},
       1000,
       {{1000, 1, false, kHourMs}},
       {"14 9:10:1"}},
      {"the clock set back a day after the shutdown",
       {2026, 12, 14, 8, 30, 0, 0, 1},
       1000,
       {{1000, 1, false, -kDayMs}, {10 * kMinute, 6 * 25}},
       {"14 8:30:0", "14 8:30:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPlatform s(c.first, c.startTick);
    auto settings = std::make_shared<ShutdownSettings>();
    settings->enabled = true;
    settings->hour = 8;
    settings->minute = 30;
    ShutdownClock clock;
    bool busy = false;
    std::vector<std::string> started;
    const auto tick = [&] {
      if (clock.Tick(s, settings, 0x10, [&busy] { return busy; })) started.push_back(Clock(s.clock.Now()));
    };
    tick();
    for (const Step& step : c.steps) {
      if (step.setBy != 0) s.clock.SetLocalTime(Shifted(s, step.setBy));
      for (int i = 0; i < step.count; ++i) {
        s.clock.Advance(step.afterMs);
        busy = step.busy;
        tick();
      }
    }
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(s.threads.Started(), static_cast<int>(c.started.size()));
  }
}

// The waits that run on the tick count, starting a few seconds before it
// wraps: each ends after its own length, not at once nor 49.7 days late.
TEST(TimeCases, WaitsHoldAcrossTheTickCountsWrap) {
  // The offer search waits 6 s for the save batch it started.
  {
    testing::ClientDesk desk(kNineOClock, kBeforeWrap);
    SimPlatform& s = desk.sim;
    desk.saver->finish = [](std::function<void()>) {};  // a save that never ends
    const HWnd chat = desk.AddChat(u"张三", testing::Pane(u"root", {testing::Item(u"a.txt", {testing::Button(u"另存为")})}));
    const std::uint32_t before = s.clock.GetTickCount();
    desk.Search(chat);
    const std::uint32_t waited = s.clock.GetTickCount() - before;
    EXPECT_GE(waited, kSaveWaitMs);
    EXPECT_LT(waited, kSaveWaitMs + 1000);
  }
  // The watcher gives up a transfer that stands still for an hour.
  {
    SimPlatform s(kNineOClock, kBeforeWrap);
    test::SaveRig rig(s);
    sim::SimWindowSpec spec;
    spec.className = qq::kWindowClass;
    Offer record;
    record.chatWindow = s.desktop.CreateWindow(spec);
    record.id = 42;
    record.offeredName = u"a.txt";
    record.saveName = u"D:\\Files\\a.txt";
    // Only an offer of a run's ledger is given up; one outside a run just ends.
    auto ledger = std::make_shared<OfferLedger>([&s] { return s.clock.GetTickCount(); });
    record.ticket = ledger->Admit({record.chatWindow, qq::kActionSaveAs, u"a.txt", 0, {}});
    record.ticket->Saved();
    rig.Show(u"a.txt", true);
    s.files.AddFile(u"D:\\Files\\a.tmp", "p");
    const std::uint32_t before = s.clock.GetTickCount();
    CompletionWatcher::Create(rig.services, rig.shared->runConfiguration.Get(), record, std::nullopt);
    s.threads.RunAll();
    ASSERT_EQ(rig.log->Failures().size(), 1u);
    const std::uint32_t waited = s.clock.GetTickCount() - before;
    EXPECT_GE(waited, kWatchStalledLimitMs);
    EXPECT_LT(waited, kWatchStalledLimitMs + 10000);
  }
  // A log that refused is tried again only after its pause.
  {
    SimPlatform s(kNineOClock, kBeforeWrap);
    auto log = std::make_shared<test::FakeTargetLog>();
    int tries = 0;
    bool failing = true;
    struct CountingLog : IOfferLog {
      int& tries;
      bool& failing;
      CountingLog(int& t, bool& f) : tries(t), failing(f) {}
      bool IsOpen() override { return true; }
      std::int32_t InsertOffer(const Text&, const Text&, const Text&) override {
        ++tries;
        if (failing) throw std::runtime_error("database is locked");
        return 7;
      }
      std::vector<EarlierOffer> FindUnfinishedTargets(const Text&, const Text&, const Text&, int) override { return {}; }
      void RecordFailure(std::int32_t, int, bool, const Text&) override {}
    };
    auto offers = std::make_shared<CountingLog>(tries, failing);
    auto ports = std::make_shared<QueuedLogPorts>(offers, log, std::make_shared<ReceivingJournal>(),
                                                  [&s] { return s.clock.GetTickCount(); });
    EXPECT_LT(ports->InsertOffer(u"1", u"n", u"a"), 0);
    failing = false;
    s.clock.Advance(kLogRetryPauseMs - 1);
    EXPECT_FALSE(ports->WriteWaiting());
    EXPECT_EQ(tries, 1) << "within the pause, across the wrap";
    s.clock.Advance(1);
    EXPECT_TRUE(ports->WriteWaiting());
    EXPECT_EQ(tries, 2);
  }
}

}  // namespace
}  // namespace quorvel
