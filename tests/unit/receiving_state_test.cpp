// How receiving stands while it is on: the PC kept awake for it, and the
// status line that says when the client or its windows are missing.
#include <gtest/gtest.h>

#include "form_fixture.h"

namespace qv {
namespace {

using namespace qv::test;
using sim::SimPlatform;

TEST(ReceivingState, ThePcIsKeptAwakeExactlyWhileReceiving) {
  SimPlatform s;
  PrepareMachine(s);
  {
    FormRun run(s);
    ASSERT_TRUE(run.m().FormCreate());
    EXPECT_TRUE(s.power.Held().empty());
    run.m().ActPlanExecute();
    EXPECT_EQ(s.power.Held(), std::vector<Text>{kAwakeReason});
    run.m().ActPlanExecute();
    EXPECT_TRUE(s.power.Held().empty()) << "switched off";
    EXPECT_EQ(run.rec.states, (std::vector<Text>{kReceivingNormally, u""}));
    run.m().ActPlanExecute();
    EXPECT_EQ(s.power.Held().size(), 1u);
  }
  EXPECT_TRUE(s.power.Held().empty()) << "the program ended while receiving";
  EXPECT_EQ(s.power.Requests(), 2);
}

TEST(ReceivingState, ARefusedRequestIsShownAndReceivingGoesOn) {
  SimPlatform s;
  PrepareMachine(s);
  s.power.SetRefusing(true);
  FormRun run(s);
  ASSERT_TRUE(run.m().FormCreate());
  run.m().ActPlanExecute();
  EXPECT_TRUE(run.m().Receiving());
  EXPECT_EQ(run.rec.states, std::vector<Text>{HindranceText(ReceivingHindrance::SleepNotPrevented)});
  EXPECT_TRUE(run.rec.timerEnabled[FormTimer::ListenFile]);
}

TEST(ReceivingState, SaysWhenNoChatWindowOfTheClientCanBeFound) {
  using Process = ClientScan::Process;
  struct Case {
    const char* label;
    Process process;
    int chatWindows;
    Text shown;
  };
  const Text notRunning = HindranceText(ReceivingHindrance::ClientNotRunning);
  const Text noWindow = HindranceText(ReceivingHindrance::NoChatWindow);
  const std::vector<Case> cases = {
      {"client with a chat", Process::Running, 1, kReceivingNormally},
      {"client without chats", Process::Running, 0, noWindow},
      {"no client", Process::NotRunning, 0, notRunning},
      {"process list unknown, a chat seen", Process::Unknown, 2, kReceivingNormally},
      {"process list unknown, no chat", Process::Unknown, 0, noWindow},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    PrepareMachine(s);
    FormRun run(s);
    ASSERT_TRUE(run.m().FormCreate());
    run.m().ActPlanExecute();
    run.m().ClientScanned({c.process, c.chatWindows, false, false});
    EXPECT_EQ(run.rec.states.back(), c.shown) << c.label;
    // The next scan that finds a chat puts it right.
    run.m().ClientScanned({Process::Running, 1, false, true});
    EXPECT_EQ(run.rec.states.back(), kReceivingNormally) << c.label;
  }
}

TEST(ReceivingState, TheJournalKeepsWhenTheClientWentAndCameBackAndASleepRefused) {
  SimPlatform s;
  PrepareMachine(s);
  s.power.SetRefusing(true);
  FormRun run(s);
  ASSERT_TRUE(run.m().FormCreate());
  run.m().ActPlanExecute();
  run.m().ClientScanned({ClientScan::Process::Running, 1, false, false});
  run.m().ClientScanned({ClientScan::Process::NotRunning, 0, true, false});
  run.m().ClientScanned({ClientScan::Process::NotRunning, 0, false, false});
  run.m().ClientScanned({ClientScan::Process::Running, 1, false, true});
  run.m().ActPlanExecute();

  struct Seen {
    PauseCause cause;
    bool resumed;
    Text detail;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const auto& e : run.shared.Journal.Entries()) seen.push_back({e.cause, e.resumed, e.detail});
  const std::vector<Seen> expected = {
      {PauseCause::SleepRefused, false, HindranceText(ReceivingHindrance::SleepNotPrevented)},
      {PauseCause::ClientGone, false, HindranceText(ReceivingHindrance::ClientNotRunning)},
      {PauseCause::ClientGone, true, kClientBackDetail},
      {PauseCause::SleepRefused, true, kStopBalloon},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(run.shared.Journal.Holding().empty());
}

TEST(ReceivingState, AScanNoLongerShowsAnythingOnceReceivingIsOff) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.m().FormCreate());
  run.m().ActPlanExecute();
  run.m().ActPlanExecute();
  run.m().ClientScanned({ClientScan::Process::NotRunning, 0, true, false});
  EXPECT_EQ(run.rec.states.back(), u"");
}

TEST(ReceivingState, APauseOfReceivingStandsFirstInTheStatusLineWhileItHolds) {
  SimPlatform s;
  PrepareMachine(s);
  s.power.SetRefusing(true);
  FormRun run(s);
  ASSERT_TRUE(run.m().FormCreate());
  run.shared.Journal.Pause(PauseCause::DiskFull);
  run.m().JournalChanged();
  EXPECT_TRUE(run.rec.states.empty()) << "nothing shown while receiving is off";
  run.m().ActPlanExecute();
  run.shared.Journal.Pause(PauseCause::StorageFolder);
  run.m().JournalChanged();
  run.shared.Journal.Resume(PauseCause::DiskFull);
  run.shared.Journal.Resume(PauseCause::StorageFolder);
  run.m().JournalChanged();
  const Text sleep = HindranceText(ReceivingHindrance::SleepNotPrevented);
  EXPECT_EQ(run.rec.states, (std::vector<Text>{u"接收暂停：磁盘空间不足; " + sleep,
                                               u"接收暂停：磁盘空间不足，储存目录不可用; " + sleep, sleep}));
}

}  // namespace
}  // namespace qv
