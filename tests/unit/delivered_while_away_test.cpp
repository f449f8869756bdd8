// Rows whose transfer ended while the program was not running are marked
// once their target is complete: at the next start, or later for a transfer
// the client was still writing, or took up again, then; one of which nothing
// arrives in time is given up with a reason.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/watching/DeliveredWhileAway.h"
#include "core/watching/LeftBehindWatch.h"
#include "log/QueuedLogPorts.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using Ids = std::vector<std::int32_t>;

// The rows as written: received, given up with their reasons.
class RowsWritten : public ITargetLog {
 public:
  void SetTarget(std::int32_t, const Text&, const Text&) override {}
  void MarkReceived(std::int32_t id) override {
    std::lock_guard hold(mutex_);
    if (failing) throw std::runtime_error("database is locked");
    received.push_back(id);
  }
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) override {
    std::lock_guard hold(mutex_);
    failed[id] = TextToUtf8(reason) + (givenUp ? " (given up, try " : " (try ") + std::to_string(tries) + ")";
  }
  std::mutex mutex_;
  bool failing = false;  // as a log another program holds
  Ids received;
  std::map<std::int32_t, std::string> failed;
};

TEST(TransfersLeftBehind, TakesEachTargetOnceWhenItStandsCompleteAndWaitsForTheOthers) {
  sim::SimPlatform s;
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  s.files.AddFile(u"D:\\in\\half.doc", "x");
  s.files.AddFile(u"D:\\in\\half.tmp", "x");  // the client is still writing
  s.files.AddFile(u"D:\\in\\cut.tmp", "x");   // likewise, target not yet created
  s.files.AddFile(u"D:\\in\\photos\\1.jpg", "x");
  s.files.AddFile(u"D:\\in\\README", "x");
  TransfersLeftBehind left({{1, u"D:\\in\\done.txt"}, {2, u"D:\\in\\half.doc"}, {3, u"D:\\in\\missing.txt"},
                            {4, u"D:\\in\\photos"}, {5, u"D:\\in\\README"}, {6, u""},
                            {7, u"D:\\in\\cut.bin"}, {0, u"D:\\in\\done.txt"}});
  EXPECT_EQ(left.TakeDelivered(s), (Ids{1, 5}));
  s.clock.Advance(kLeftBehindQuietMs);
  EXPECT_EQ(left.TakeDelivered(s), (Ids{4})) << "a folder once it stayed unchanged";
  EXPECT_EQ(left.TakeDelivered(s), Ids{}) << "nothing changed on disk";

  // The client delivers the one it had not begun when it is back, finishes
  // one transfer it had begun and gives up the other.
  s.files.AddFile(u"D:\\in\\missing.txt", "x");
  ASSERT_TRUE(s.files.DeleteFile(u"D:\\in\\half.tmp"));
  ASSERT_TRUE(s.files.DeleteFile(u"D:\\in\\cut.tmp"));
  EXPECT_EQ(left.TakeDelivered(s), (Ids{2, 3}));
  EXPECT_FALSE(left.Empty()) << "the one given up is waited for";
}

TEST(TransfersLeftBehind, ATargetIsBegunOnceTheFileOrItsTemporaryFileStands) {
  sim::SimPlatform s;
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  s.files.AddFile(u"D:\\in\\half.tmp", "x");
  s.files.AddFile(u"D:\\in\\photos\\1.jpg", "x");
  for (const auto& [file, begun] : std::vector<std::pair<Text, bool>>{{u"D:\\in\\done.txt", true},
                                                                       {u"D:\\in\\half.doc", true},
                                                                       {u"D:\\in\\photos", true},
                                                                       {u"D:\\in\\never.txt", false},
                                                                       {u"", false}})
    EXPECT_EQ(TargetBegun(s, file), begun) << TextToUtf8(file);
}

// A row of which nothing stands is watched after the start only within the
// day of its date: an older one is no transfer still to come.
// A row whose try failed is watched only while the client still writes its
// target: another offer of the same name may have been saved at that path
// since (two contacts sending "image.png" into one folder).
TEST(TransfersLeftBehind, TheStartWatchesARowNotBegunOnlyWithinTheDayOfItsDate) {
  sim::SimPlatform s;
  s.files.AddFile(u"D:\\in\\old.txt", "x");
  s.files.AddFile(u"D:\\in\\image.png", "another offer's");
  s.files.AddFile(u"D:\\in\\part.tmp", "partial");
  const LocalTime now{2026, 12, 15, 9, 0, 0, 0, 2};
  for (const auto& [file, date, tries, watched] : std::vector<std::tuple<Text, Text, int, bool>>{
           {u"D:\\in\\new.txt", u"2026-12-15 08:59:00", 0, true},
           {u"D:\\in\\old.txt", u"2026-12-01 08:00:00", 0, true},  // begun
           {u"D:\\in\\gone.txt", u"2026-12-13 08:00:00", 0, false},
           {u"", u"2026-12-15 08:59:00", 0, false},
           {u"D:\\in\\image.png", u"2026-12-15 08:59:00", 1, false},  // failed; another's file stands there
           {u"D:\\in\\new.txt", u"2026-12-15 08:59:00", 1, false},
           {u"D:\\in\\part.zip", u"2026-12-15 08:59:00", 1, true}})  // failed, then resumed
    EXPECT_EQ(WatchedAfterStart(s, file, date, now, tries), watched) << TextToUtf8(file) << " tries " << tries;
}

// One row left behind, looked at from the start (look 1), 5 s later after
// what the client did meanwhile (look 2), after a quiet time (look 3), and
// once the wait for it has ended (look 4): when it is decided, and how.
TEST(TransfersLeftBehind, ARowIsDecidedOnlyOnceItsTargetStandsCompleteOrItsWaitHasEnded) {
  const Text folder = u"D:\\in\\照片.2024";
  struct Case {
    const char* what;
    Text target;
    std::function<void(sim::SimPlatform&)> atStart;
    std::function<void(sim::SimPlatform&)> meanwhile;
    std::string decided;  // "received at look N", "given up at look N: reason"
    std::vector<Text> marked;
  };
  const std::vector<Case> cases = {
      {"a folder that arrives 5 s after the start", folder, [](sim::SimPlatform&) {},
       [&](sim::SimPlatform& s) {
         s.files.AddFile(folder + u"\\1.jpg", "1");
         s.files.AddFile(folder + u"\\2.jpg", "2");
       },
       "received at look 3", {folder + u"\\1.jpg", folder + u"\\2.jpg"}},
      {"a folder the client still fills", folder,
       [&](sim::SimPlatform& s) {
         s.files.AddFile(folder + u"\\1.jpg", "1");
         s.files.AddFile(folder + u"\\2.tmp", "2");
       },
       [&](sim::SimPlatform& s) {
         ASSERT_TRUE(s.files.DeleteFile(folder + u"\\2.tmp"));
         s.files.AddFile(folder + u"\\2.jpg", "22");
         s.files.AddFile(folder + u"\\3.jpg", "3");
       },
       "received at look 3", {folder + u"\\1.jpg", folder + u"\\2.jpg", folder + u"\\3.jpg"}},
      {"a folder whose own cache.tmp no longer grows", folder,
       [&](sim::SimPlatform& s) {
         s.files.AddFile(folder + u"\\1.jpg", "1");
         s.files.AddFile(folder + u"\\cache.tmp", "c");
       },
       [](sim::SimPlatform&) {}, "received at look 3", {folder + u"\\1.jpg", folder + u"\\cache.tmp"}},
      {"a file offered as x.tmp, written under its own name", u"D:\\in\\x.tmp",
       [](sim::SimPlatform& s) { s.files.AddFile(u"D:\\in\\x.tmp", "ab"); },
       [](sim::SimPlatform& s) { s.files.AddFile(u"D:\\in\\x.tmp", "abcd"); }, "received at look 3",
       {u"D:\\in\\x.tmp"}},
      {"a temporary file a client that ended left standing", u"D:\\in\\a.txt",
       [](sim::SimPlatform& s) { s.files.AddFile(u"D:\\in\\a.tmp", "part"); }, [](sim::SimPlatform&) {},
       "given up at look 4: 程序重新启动后一小时内没有收到该文件 (given up, try 2)", {}},
      {"a file of which nothing ever comes", u"D:\\in\\a.txt", [](sim::SimPlatform&) {},
       [](sim::SimPlatform&) {}, "given up at look 4: 程序重新启动后一小时内没有收到该文件 (given up, try 2)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimPlatform s;
    s.files.SetTimeSource([&s] { return sim::LocalTimeToUnixMs(s.clock.Now()); });
    c.atStart(s);
    RowsWritten log;
    TransfersLeftBehind left({{8, c.target, u"10001", u"张三", 1}});
    std::string decided;
    const auto look = [&](int n) {
      if (!decided.empty()) return;
      MarkDeliveredRows(s, left, log);
      if (!log.received.empty()) decided = "received at look " + std::to_string(n);
      if (log.failed.count(8)) decided = "given up at look " + std::to_string(n) + ": " + log.failed[8];
    };
    look(1);
    s.clock.Advance(5000);
    c.meanwhile(s);
    look(2);
    s.clock.Advance(kLeftBehindQuietMs);
    look(3);
    s.clock.Advance(kLeftBehindWaitMs);
    look(4);
    EXPECT_EQ(decided, c.decided);
    for (const Text& file : c.marked) EXPECT_TRUE(s.fileOrigin.MarkOf(file).has_value()) << TextToUtf8(file);
  }
}

// The watch runs on a worker one look at a time, writes through the ports
// it was given, holds its targets from this run's other offers, and leaves a
// row an offer of this run has taken to that offer.
TEST(LeftBehindWatch, LooksOnAWorkerAndLeavesARowTakenByAnOfferToIt) {
  sim::SimPlatform s;
  auto log = std::make_shared<RowsWritten>();
  auto unsaved = std::make_shared<UnsavedOfferRows>();
  auto claims = std::make_shared<TargetClaims>();
  auto watch = std::make_shared<LeftBehindWatch>(s.AsPlatform(), log, unsaved, claims);
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  unsaved->Add(3, u"10001", u"张三", u"again.txt", u"2026-12-15 08:00:00");  // never accepted: shown again
  watch->Watch({{1, u"D:\\in\\done.txt"}, {2, u"D:\\in\\late.txt"}, {3, u"D:\\in\\again.txt"}});
  int decided = 0;
  EXPECT_TRUE(watch->StartLook([&decided] { ++decided; }));
  EXPECT_FALSE(watch->StartLook([&decided] { ++decided; })) << "one look at a time";
  s.threads.RunAll();
  EXPECT_EQ(log->received, Ids{1});
  EXPECT_EQ(decided, 1);
  EXPECT_TRUE(claims->IsClaimed(u"D:\\in\\late.txt")) << "no offer of this run is saved over a row still awaited";

  // The offer shown again takes its row and is saved to the same name.
  EXPECT_EQ(unsaved->Take(u"10001", u"张三", u"again.txt", s.clock.Now()), 3);
  unsaved->Hold(3, [] { return true; });
  ASSERT_TRUE(watch->StartLook({}));
  s.threads.RunAll();
  EXPECT_FALSE(claims->IsClaimed(u"D:\\in\\again.txt"));
  s.files.AddFile(u"D:\\in\\again.txt", "x");
  s.files.AddFile(u"D:\\in\\late.txt", "x");
  ASSERT_TRUE(watch->StartLook({}));
  s.threads.RunAll();
  EXPECT_EQ(log->received, (Ids{1, 2})) << "the row taken is its offer's to mark";
  EXPECT_FALSE(watch->StartLook({})) << "nothing is left to watch";
}

// A row decided while the log fails waits in the workers' queue and is
// written once the log answers: the look goes on, and nothing is lost.
TEST(LeftBehindWatch, ARowDecidedWhileTheLogFailsIsWrittenWhenItAnswers) {
  sim::SimPlatform s;
  auto log = std::make_shared<RowsWritten>();
  auto ports = std::make_shared<QueuedLogPorts>(nullptr, log, std::make_shared<ReceivingJournal>());
  auto watch = std::make_shared<LeftBehindWatch>(s.AsPlatform(), ports, nullptr, nullptr);
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  watch->Watch({{1, u"D:\\in\\done.txt"}, {2, u"D:\\in\\late.txt"}});
  log->failing = true;
  ASSERT_TRUE(watch->StartLook({}));
  s.threads.RunAll();
  EXPECT_EQ(ports->Waiting(), 1u);
  s.files.AddFile(u"D:\\in\\late.txt", "x");
  ASSERT_TRUE(watch->StartLook({}));
  s.threads.RunAll();
  EXPECT_EQ(ports->Waiting(), 2u) << "the row decided in this tick waits too";
  log->failing = false;
  EXPECT_TRUE(ports->WriteWaiting());
  EXPECT_EQ(log->received, (Ids{1, 2}));
}

}  // namespace
}  // namespace quorvel
