// A receive log that fails while receiving: no statement raises to the
// workers, each is kept in order and written once the log answers, a new row
// goes by a provisional ID until then, and the pause is in the journal once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "discovery_fixture.h"
#include "log/QueuedLogPorts.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimSystem.h"

namespace quorvel {
namespace {

using quorvel::testing::ClientDesk;
using quorvel::testing::Item;
using quorvel::testing::Pane;

// A log that fails while failing is set, and keeps what it was told.
class FlakyLog : public IOfferLog, public ITargetLog {
 public:
  bool failing = false;
  int tries = 0;  // statements put to the log, written or not
  std::vector<std::string> written;
  std::int32_t lastId = 40;

  bool IsOpen() override { return true; }
  std::int32_t InsertOffer(const Text&, const Text&, const Text& name) override {
    Check();
    written.push_back("insert " + std::to_string(++lastId) + " " + std::string(name.begin(), name.end()));
    return lastId;
  }
  std::vector<EarlierOffer> FindUnfinishedTargets(const Text&, const Text&, const Text&, int) override {
    Check();
    return {{7, u"D:\\a.txt"}};
  }
  void SetTarget(std::int32_t id, const Text&, const Text&) override {
    Check();
    written.push_back("target " + std::to_string(id));
  }
  void MarkReceived(std::int32_t id) override {
    Check();
    written.push_back("received " + std::to_string(id));
  }
  std::int32_t InsertOfferAt(const Text&, const Text&, const Text& name, const LocalTime& at) override {
    Check();
    written.push_back("insert " + std::to_string(++lastId) + " " + std::string(name.begin(), name.end()) + At(at));
    return lastId;
  }
  void MarkReceivedAt(std::int32_t id, const LocalTime& at) override {
    Check();
    written.push_back("received " + std::to_string(id) + At(at));
  }
  static std::string At(const LocalTime& t) {
    return " at " + std::to_string(t.day) + " " + std::to_string(t.hour) + ":" + std::to_string(t.minute);
  }
  void RecordFailure(std::int32_t id, int tries, bool, const Text&) override {
    Check();
    written.push_back("failure " + std::to_string(id) + " " + std::to_string(tries));
  }

 private:
  void Check() {
    ++tries;
    if (failing) throw std::runtime_error("database or disk is full");
  }
};

// A row and its receipt written after midnight keep the moments of the day
// the offer was found and the file came: the day's count goes by them.
TEST(QueuedLogPorts, StatementsWrittenLateKeepTheirMoments) {
  auto log = std::make_shared<FlakyLog>();
  QueuedLogPorts ports(log, log, std::make_shared<ReceivingJournal>());
  log->failing = true;
  const std::int32_t id = ports.InsertOfferAt(u"1", u"n", u"a", {2026, 12, 17, 23, 58});
  ports.MarkReceivedAt(id, {2026, 12, 17, 23, 59});
  log->failing = false;
  EXPECT_TRUE(ports.WriteWaiting());
  EXPECT_EQ(log->written, (std::vector<std::string>{"insert 41 a at 17 23:58", "received 41 at 17 23:59"}));
}

TEST(QueuedLogPorts, StatementsWaitInOrderWhileTheLogFailsAndAreWrittenWhenItAnswers) {
  auto log = std::make_shared<FlakyLog>();
  auto journal = std::make_shared<ReceivingJournal>();
  QueuedLogPorts ports(log, log, journal);

  EXPECT_EQ(ports.InsertOffer(u"1", u"n", u"a"), 41);
  log->failing = true;
  ports.SetTarget(41, u"D:\\", u"D:\\a");
  const std::int32_t b = ports.InsertOffer(u"1", u"n", u"b");
  EXPECT_LT(b, 0) << "a provisional ID";
  ports.SetTarget(b, u"D:\\", u"D:\\b");
  EXPECT_TRUE(ports.FindUnfinishedTargets(u"1", u"n", u"c", 4).empty()) << "a read that fails finds nothing";
  ports.MarkReceived(b);
  ports.MarkReceived(41);
  EXPECT_EQ(journal->Holding(), std::vector<PauseCause>{PauseCause::ReceiveLog});
  ASSERT_EQ(journal->Entries().size(), 1u) << "noted once";
  EXPECT_EQ(journal->Entries()[0].detail, u"database or disk is full");
  EXPECT_FALSE(ports.WriteWaiting());
  EXPECT_EQ(ports.Waiting(), 5u);

  log->failing = false;
  EXPECT_TRUE(ports.WriteWaiting());
  EXPECT_EQ(ports.Waiting(), 0u);
  ports.RecordFailure(b, 1, false, u"x");
  EXPECT_EQ(log->written, (std::vector<std::string>{"insert 41 a", "target 41", "insert 42 b", "target 42",
                                                    "received 42", "received 41", "failure 42 1"}));
  EXPECT_TRUE(journal->Holding().empty());
  EXPECT_EQ(journal->Entries().size(), 2u);
  EXPECT_TRUE(journal->Entries()[1].resumed);
}

TEST(QueuedLogPorts, TheNextStatementWritesWhatWaitsFirst) {
  auto log = std::make_shared<FlakyLog>();
  auto journal = std::make_shared<ReceivingJournal>();
  QueuedLogPorts ports(log, log, journal);
  log->failing = true;
  const std::int32_t a = ports.InsertOffer(u"1", u"n", u"a");
  log->failing = false;
  EXPECT_EQ(ports.InsertOffer(u"1", u"n", u"b"), 42);
  ports.MarkReceived(a);
  EXPECT_EQ(log->written, (std::vector<std::string>{"insert 41 a", "insert 42 b", "received 41"}));
  EXPECT_FALSE(journal->Holds(PauseCause::ReceiveLog));
}

// A read that failed pauses receiving's log cause; whatever the log answers
// next ends the pause, not only a statement that had waited.
TEST(QueuedLogPorts, AnyAnswerOfTheLogAfterAFailedReadEndsThePause) {
  struct Case {
    const char* what;
    std::function<void(QueuedLogPorts&)> answered;
  } cases[] = {
      {"a new row", [](QueuedLogPorts& p) { EXPECT_EQ(p.InsertOffer(u"1", u"n", u"b"), 41); }},
      {"a read", [](QueuedLogPorts& p) { EXPECT_EQ(p.FindUnfinishedTargets(u"1", u"n", u"c", 4).size(), 1u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<FlakyLog>();
    auto journal = std::make_shared<ReceivingJournal>();
    QueuedLogPorts ports(log, log, journal);
    log->failing = true;
    EXPECT_TRUE(ports.FindUnfinishedTargets(u"1", u"n", u"a", 4).empty());
    ASSERT_TRUE(journal->Holds(PauseCause::ReceiveLog));
    log->failing = false;
    c.answered(ports);
    EXPECT_FALSE(journal->Holds(PauseCause::ReceiveLog));
    EXPECT_EQ(journal->StatusText(), u"");
    EXPECT_EQ(journal->Entries().size(), 2u) << "paused once, resumed once";
  }
}

TEST(QueuedLogPorts, AnInsertThatFailsStillHandsTheOfferOnToBeSaved) {
  ClientDesk d;
  d.log->failOnInsert = 2;
  auto queued = std::make_shared<QueuedLogPorts>(
      d.log, nullptr, std::shared_ptr<ReceivingJournal>(d.shared, &d.shared->journal));
  d.services->log = queued;
  d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {testing::Button(u"另存为")}),
                                             Item(u"b.zip", {testing::Button(u"另存为")})})));
  const auto offers = d.Offers();
  ASSERT_EQ(offers.size(), 2u) << "both offers go on to the save stage";
  EXPECT_EQ(offers[0].id, 1);
  EXPECT_LT(offers[1].id, 0) << "its row waits for the log";
  EXPECT_EQ(offers[1].ticket->Row(), offers[1].id) << "a later scan keeps the offer's row";
  EXPECT_TRUE(d.shared->journal.Holds(PauseCause::ReceiveLog));
  EXPECT_EQ(d.shared->journal.StatusText(), u"接收记录无法写入");

  EXPECT_TRUE(queued->WriteWaiting()) << "the log answers again";
  ASSERT_EQ(d.log->rows.size(), 2u);
  EXPECT_EQ(d.log->rows[1].name, u"b.zip");
  EXPECT_FALSE(d.shared->journal.Holds(PauseCause::ReceiveLog));
}

TEST(QueuedLogPorts, AFailingLogIsTriedAgainOnlyAfterAPauseAndNeverOnTheWindowsThread) {
  // A log held by another program answers each statement only after its busy
  // time-out: tried at every statement, it would hold up every worker, and
  // tried on the window's thread, the window.
  auto log = std::make_shared<FlakyLog>();
  auto journal = std::make_shared<ReceivingJournal>();
  sim::SimThreads threads;
  std::uint32_t now = 1000;
  auto ports = std::make_shared<QueuedLogPorts>(log, log, journal, [&now] { return now; });
  int refreshes = 0;
  const auto tick = [&] { return ports->StartWritingWaiting(threads, [&refreshes] { ++refreshes; }); };
  log->failing = true;
  const std::int32_t a = ports->InsertOffer(u"1", u"n", u"a");
  EXPECT_EQ(log->tries, 1);
  ports->SetTarget(a, u"D:\\", u"D:\\a");
  const std::int32_t b = ports->InsertOffer(u"1", u"n", u"b");
  EXPECT_LT(b, 0);
  now += kLogRetryPauseMs - 1;
  ports->MarkReceived(a);
  EXPECT_FALSE(ports->WriteWaiting());
  EXPECT_FALSE(tick()) << "no worker within the pause";
  EXPECT_EQ(log->tries, 1) << "nothing put to the log within the pause";
  EXPECT_EQ(ports->Waiting(), 4u);

  now += 1;
  EXPECT_TRUE(tick());
  EXPECT_FALSE(tick()) << "one worker at a time";
  EXPECT_EQ(log->tries, 1) << "the tick itself puts nothing to the log";
  threads.RunAll();
  EXPECT_EQ(log->tries, 2) << "one try once the pause is over";
  EXPECT_EQ(refreshes, 0) << "still failing";
  log->failing = false;
  ports->RecordFailure(b, 1, false, u"x");
  EXPECT_EQ(log->tries, 2) << "a new pause began with that try";
  now += kLogRetryPauseMs;
  EXPECT_TRUE(tick());
  threads.RunAll();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(log->written, (std::vector<std::string>{"insert 41 a", "target 41", "insert 42 b", "received 41",
                                                    "failure 42 1"}));
  EXPECT_FALSE(journal->Holds(PauseCause::ReceiveLog));
  EXPECT_FALSE(tick()) << "nothing waits";
  EXPECT_EQ(ports->InsertOffer(u"1", u"n", u"c"), 43) << "a log that answers is written at once again";
}

// At an orderly exit the statements that wait are tried once more, within the
// pause too: the window waits for that try at most kExitWriteBoundMs, never a
// log's busy time-out, and learns how many statements it did not write.
TEST(QueuedLogPorts, AnOrderlyExitTriesTheWaitingStatementsOnceMoreWithinABound) {
  struct Case {
    const char* what;
    bool logAnswers;           // when the worker's try comes
    std::uint64_t workerRunsAt;  // ms after the exit began: when the worker gets to the log
    std::size_t unwritten;
  } cases[] = {
      {"the log answers again", true, 300, 0},
      {"the log still fails", false, 300, 3},
      {"the log is held past the bound", true, 5000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<FlakyLog>();
    auto journal = std::make_shared<ReceivingJournal>();
    sim::SimThreads threads;
    sim::SimClock clock;
    auto ports = std::make_shared<QueuedLogPorts>(log, log, journal, [&clock] { return clock.GetTickCount(); });
    log->failing = true;
    const std::int32_t a = ports->InsertOffer(u"1", u"n", u"a");
    ports->SetTarget(a, u"D:\\", u"D:\\a");
    ports->MarkReceived(a);
    ASSERT_EQ(ports->Waiting(), 3u);
    clock.Advance(1000);  // well within the pause between tries
    clock.Schedule(c.workerRunsAt, [&] {
      log->failing = !c.logAnswers;
      threads.RunAll();
    });
    const std::uint64_t began = clock.ElapsedMs();
    EXPECT_EQ(ports->WriteWaitingAtExit(threads, clock), c.unwritten);
    const std::uint64_t waited = clock.ElapsedMs() - began;
    // As long as the try takes, and never a busy time-out.
    EXPECT_LE(waited, std::min<std::uint64_t>(c.workerRunsAt, kExitWriteBoundMs) + kExitWriteLookMs);
    EXPECT_EQ(threads.Started(), 1);
    if (c.unwritten == 0) {
      EXPECT_EQ(log->written, (std::vector<std::string>{"insert 41 a", "target 41", "received 41"}));
      EXPECT_FALSE(journal->Holds(PauseCause::ReceiveLog));
    } else {
      EXPECT_TRUE(log->written.empty());
    }
  }
  // Nothing waits: no worker, no wait.
  auto log = std::make_shared<FlakyLog>();
  sim::SimThreads threads;
  sim::SimClock clock;
  auto ports = std::make_shared<QueuedLogPorts>(log, log, std::make_shared<ReceivingJournal>());
  EXPECT_EQ(ports->WriteWaitingAtExit(threads, clock), 0u);
  EXPECT_EQ(threads.Started(), 0);
  EXPECT_EQ(clock.ElapsedMs(), 0u);
}

}  // namespace
}  // namespace quorvel
