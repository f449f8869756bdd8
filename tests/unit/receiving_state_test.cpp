// How receiving stands while it is on: the PC kept awake for it, and the
// status line that says when the client or its windows are missing or a
// pause of the journal holds. The line is drawn from the journal alone.
#include <gtest/gtest.h>

#include <functional>

#include "core/form/ReceivingStatus.h"
#include "core/records/OfferLedger.h"
#include "form_fixture.h"

namespace quorvel {
namespace {

using namespace quorvel::test;
using sim::SimPlatform;
using Process = ClientScan::Process;

// The window made on a prepared machine, the system refusing to stay awake
// or not.
struct ReceivingRun {
  // The machine is prepared and the refusal set before the form run is built on it, so the first
  // switch-on already meets them. The result of SetUp is kept in created because a constructor
  // cannot use ASSERT_TRUE; each test checks it first.
  explicit ReceivingRun(bool sleepRefused = false) {
    PrepareMachine(s);
    s.power.SetRefusing(sleepRefused);
    run.emplace(s);
    created = run->Model().SetUp();
  }
  QuorvelFormModel& Model() { return run->Model(); }
  std::vector<Text>& States() { return run->rec.states; }
  ReceivingJournal& Journal() { return run->shared.journal; }
  // Feeds the model a scan result directly, so no real scan or timer is needed. The braces fill
  // the result by position, so the arguments must keep the order of its fields.
  void Scan(Process process, int chatWindows, bool ended = false, bool startedAgain = false, int aboveUs = 0) {
    Model().ClientScanned({process, chatWindows, ended, startedAgain, aboveUs});
  }

  SimPlatform s;
  // Optional so that it can be built after s is prepared. It is declared after s and so destroyed
  // first, while the simulated machine it was given still exists.
  std::optional<FormRun> run;
  bool created = false;
};

TEST(ReceivingState, ThePcIsKeptAwakeExactlyWhileReceiving) {
  SimPlatform s;
  PrepareMachine(s);
  {
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    EXPECT_TRUE(s.power.Held().empty());
    run.Model().ToggleReceiving();
    EXPECT_EQ(s.power.Held(), std::vector<Text>{kAwakeReason});
    run.Model().ToggleReceiving();
    EXPECT_TRUE(s.power.Held().empty()) << "switched off";
    EXPECT_EQ(run.rec.states, (std::vector<Text>{kReceivingNormally, u""}));
    run.Model().ToggleReceiving();
    EXPECT_EQ(s.power.Held().size(), 1u);
  }
  // The inner scope destroyed the form run while receiving was on, so this checks that the request
  // is released on the way out, without a switch-off.
  EXPECT_TRUE(s.power.Held().empty()) << "the program ended while receiving";
  // One request for each of the two switch-ons; switching off and ending the run ask for nothing
  // new.
  EXPECT_EQ(s.power.Requests(), 2);
}

TEST(ReceivingState, ARefusedRequestIsShownAndReceivingGoesOn) {
  ReceivingRun r(true);
  ASSERT_TRUE(r.created);
  r.Model().ToggleReceiving();
  EXPECT_TRUE(r.Model().Receiving());
  // The refusal takes the place of the normal text and is the single state shown, while the scan
  // timer below still runs.
  EXPECT_EQ(r.States(), std::vector<Text>{kSleepNotPreventedText});
  EXPECT_TRUE(r.run->rec.timerEnabled[FormTimer::Scan]);
}

TEST(ReceivingState, SaysWhenNoChatWindowOfTheClientCanBeFound) {
  struct Scan {
    Process process;
    int chatWindows;
    int aboveUs = 0;  // chats of a client run as administrator
  };
  struct Case {
    const char* label;
    std::vector<Scan> scans;
    Text shown;
  };
  // The scans of a case are fed in order and the last text shown counts. An unknown process list
  // does not overturn an earlier finding: after NotRunning the client still counts as not running,
  // but with no earlier finding and no chat the text speaks of the missing window. A chat seen is
  // enough for the normal text even when the process list is unknown.
  const std::vector<Case> cases = {
      {"client with a chat", {{Process::Running, 1}}, kReceivingNormally},
      {"client without chats", {{Process::Running, 0}}, kNoChatWindowText},
      {"no client", {{Process::NotRunning, 0}}, kClientNotRunningText},
      {"process list unknown, a chat seen", {{Process::Unknown, 2}}, kReceivingNormally},
      {"process list unknown, no chat", {{Process::Unknown, 0}}, kNoChatWindowText},
      {"no client, then started without a chat yet", {{Process::NotRunning, 0}, {Process::Running, 0}},
       kNoChatWindowText},
      {"no client, then the process list unknown", {{Process::NotRunning, 0}, {Process::Unknown, 0}},
       kClientNotRunningText},
      {"client run as administrator", {{Process::Running, 0, 2}}, kClientAboveUsText},
      {"client without chats, then run as administrator", {{Process::Running, 0}, {Process::Running, 0, 1}},
       kClientAboveUsText},
  };
  for (const auto& c : cases) {
    ReceivingRun r;
    ASSERT_TRUE(r.created) << c.label;
    r.Model().ToggleReceiving();
    for (const Scan& scan : c.scans) r.Scan(scan.process, scan.chatWindows, false, false, scan.aboveUs);
    EXPECT_EQ(r.States().back(), c.shown) << c.label;
    // A change from one client problem to another rewords the open pause instead of closing it and
    // beginning a new one, so two scans with different texts still leave one entry. A case that
    // stays normal leaves none.
    EXPECT_LE(r.Journal().Entries().size(), 1u) << c.label << ": one pause, however its words changed";
    // The next scan that finds a chat puts it right.
    r.Scan(Process::Running, 1, false, true);
    EXPECT_EQ(r.States().back(), kReceivingNormally) << c.label;
    EXPECT_TRUE(r.Journal().Holding().empty()) << c.label;
  }
}

TEST(ReceivingState, TheJournalKeepsWhenTheClientWentAndCameBackAndASleepRefused) {
  ReceivingRun r(true);
  ASSERT_TRUE(r.created);
  r.Model().ToggleReceiving();
  r.Scan(Process::Running, 1);
  r.Scan(Process::NotRunning, 0, true);
  r.Scan(Process::NotRunning, 0);
  r.Scan(Process::Running, 1, false, true);
  r.Model().ToggleReceiving();

  // The fields compared; the time of the entry is left out, as it is not what this test is about.
  struct Seen {
    PauseCause cause;
    bool resumed;
    Text detail;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const auto& e : r.Journal().Entries()) seen.push_back({e.cause, e.resumed, e.detail});
  // The refused sleep is entered at switch-on. The first scan finds a chat and adds nothing, the
  // second begins the client's pause, the third finds it already holding, and the fourth ends it.
  // Switching off then closes the sleep pause with the stop text as its detail, so nothing is left
  // holding.
  const std::vector<Seen> expected = {
      {PauseCause::SleepRefused, false, kSleepNotPreventedText},
      {PauseCause::ClientGone, false, kClientNotRunningText},
      {PauseCause::ClientGone, true, kClientBackDetail},
      {PauseCause::SleepRefused, true, kStopBalloon},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(r.Journal().Holding().empty());
}

TEST(ReceivingState, AScanNoLongerShowsAnythingOnceReceivingIsOff) {
  ReceivingRun r;
  ASSERT_TRUE(r.created);
  r.Model().ToggleReceiving();
  r.Model().ToggleReceiving();
  r.Scan(Process::NotRunning, 0, true);
  // The empty text from the switch-off must stay the last one, although the scan reports that the
  // client ended.
  EXPECT_EQ(r.States().back(), u"");
}

TEST(ReceivingState, APauseOfReceivingStandsFirstInTheStatusLineWhileItHolds) {
  ReceivingRun r(true);
  ASSERT_TRUE(r.created);
  r.Journal().Pause(PauseCause::DiskFull);
  r.Model().JournalChanged();
  EXPECT_TRUE(r.States().empty()) << "nothing shown while receiving is off";
  // The disk pause began while receiving was off, yet it still holds and so appears in the first
  // line shown.
  r.Model().ToggleReceiving();
  r.Journal().Pause(PauseCause::StorageFolder);
  r.Model().JournalChanged();
  r.Journal().Resume(PauseCause::DiskFull);
  r.Journal().Resume(PauseCause::StorageFolder);
  // The line is redrawn here and not by the two Resume calls, so the state between them, with just
  // the storage folder left, is missing from the three expected texts.
  r.Model().JournalChanged();
  const Text sleep = kSleepNotPreventedText;
  EXPECT_EQ(r.States(), (std::vector<Text>{u"接收暂停：磁盘空间不足; " + sleep,
                                           u"接收暂停：磁盘空间不足，储存目录不可用; " + sleep, sleep}));
}

TEST(ReceivingStatusText, EveryOpenPauseOfTheJournalInItsPlace) {
  struct Case {
    const char* label;
    std::function<void(ReceivingJournal&)> pauses;
    Text shown;
  };
  // The place in the line depends on the kind of cause, not on when it began. Causes that pause
  // receiving come first behind a shared prefix, then the client, then sleep, parted by
  // semicolons. In the mixed case they begin as sleep, client, disk and are shown as disk, client,
  // sleep.
  const std::vector<Case> cases = {
      {"nothing holds", [](ReceivingJournal&) {}, kReceivingNormally},
      {"the log", [](ReceivingJournal& j) { j.Pause(PauseCause::ReceiveLog); }, u"接收暂停：接收记录无法写入"},
      {"the client, in the words it began with",
       [](ReceivingJournal& j) { j.Pause(PauseCause::ClientGone, kClientNotRunningText); }, kClientNotRunningText},
      {"the client, reworded",
       [](ReceivingJournal& j) {
         j.Pause(PauseCause::ClientGone, kClientNotRunningText);
         j.Reword(PauseCause::ClientGone, kNoChatWindowText);
       },
       kNoChatWindowText},
      {"sleep after the client, the disk before both",
       [](ReceivingJournal& j) {
         j.Pause(PauseCause::SleepRefused, kSleepNotPreventedText);
         j.Pause(PauseCause::ClientGone, kNoChatWindowText);
         j.Pause(PauseCause::DiskFull);
       },
       u"接收暂停：磁盘空间不足; " + Text(kNoChatWindowText) + u"; " + kSleepNotPreventedText},
      {"a pause without words takes its cause's text",
       [](ReceivingJournal& j) { j.Pause(PauseCause::SleepRefused); }, u"无法阻止系统睡眠"},
  };
  for (const auto& c : cases) {
    ReceivingJournal journal;
    c.pauses(journal);
    EXPECT_EQ(ReceivingStatusText(journal), c.shown) << c.label;
  }
  // Rewording needs an open pause and does not begin one: on an empty journal it returns false and
  // the wording stays empty.
  ReceivingJournal journal;
  EXPECT_FALSE(journal.Reword(PauseCause::ClientGone, kNoChatWindowText)) << "no pause to reword";
  EXPECT_EQ(journal.Wording(PauseCause::ClientGone), u"");
}

// A given-up offer is tried again later in the same run only by the run's
// tick clock, which the window gives each switch-on's ledger at its set-up.
TEST(ReceivingState, AGivenUpOfferIsTriedAgainInTheRunByTheWindowsClock) {
  ReceivingRun r;
  ASSERT_TRUE(r.created);
  r.Model().ToggleReceiving();
  // Read after the switch-on, because the ledger belongs to the run configuration of that
  // switch-on.
  const auto ledger = r.run->shared.runConfiguration.Get()->offers;
  ASSERT_TRUE(ledger);
  const OfferKey key{0x4242, u"另存为", u"a.txt", 0};
  OfferTryResult result;
  // The same key is admitted and failed until the allowed tries are used up. Each admission must
  // succeed up to then, and the result of the last failure carries the giving up and the delay.
  for (int round = 0; round < kMaxOfferTries; ++round) {
    const auto ticket = ledger->Admit(key);
    ASSERT_TRUE(ticket) << "try " << round + 1;
    result = ticket->Failed(OfferFailure::DialogNotOpened);
  }
  ASSERT_TRUE(result.givenUp);
  ASSERT_TRUE(result.retryInMs) << "tried again in this run";
  // Zero selects the delay after the first time an offer is given up.
  EXPECT_EQ(*result.retryInMs, RetryDelayMs(0));
  // One millisecond before the delay is over the offer is still refused, and at exactly the delay
  // it is admitted, so the limit itself counts as due.
  r.s.clock.Advance(*result.retryInMs - 1);
  EXPECT_FALSE(ledger->Admit(key));
  r.s.clock.Advance(1);
  EXPECT_TRUE(ledger->Admit(key)) << "its time has come on the window's clock";
}

}  // namespace
}  // namespace quorvel
