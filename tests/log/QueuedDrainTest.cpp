// The statements kept through a long log outage: written in slices once the
// log answers, and the provisional IDs of their rows forgotten in time.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "log/QueuedLogPorts.h"
#include "platform/sim/SimSystem.h"

namespace quorvel {
namespace {

// A log that fails while failing is set, and keeps what it was told.
class OutageLog : public IOfferLog, public ITargetLog {
 public:
  bool failing = false;
  std::vector<std::string> written;
  std::int32_t lastId = 100;

  // Stays true during an outage: the log counts as open, and the trouble shows only when a
  // statement throws.
  bool IsOpen() override { return true; }
  std::int32_t InsertOffer(const Text&, const Text&, const Text&) override {
    Check();
    written.push_back("insert " + std::to_string(++lastId));
    return lastId;
  }
  std::vector<EarlierOffer> FindUnfinishedTargets(const Text&, const Text&, const Text&, int) override {
    Check();
    return {};
  }
  void SetTarget(std::int32_t id, const Text&, const Text&) override {
    Check();
    written.push_back("target " + std::to_string(id));
  }
  void MarkReceived(std::int32_t id) override {
    Check();
    written.push_back("received " + std::to_string(id));
  }
  void RecordFailure(std::int32_t id, int, bool, const Text&) override {
    Check();
    written.push_back("failure " + std::to_string(id));
  }

 private:
  // Called first in each statement, so a refused one throws before it is recorded and before an ID
  // is used up.
  void Check() {
    if (failing) throw std::runtime_error("database or disk is full");
  }
};

// The lines expected for a run of SetTarget calls: Targets(0, 3) gives target 0, target 1 and
// target 2.
std::vector<std::string> Targets(int from, int count) {
  std::vector<std::string> targets;
  for (int i = from; i < from + count; ++i) targets.push_back("target " + std::to_string(i));
  return targets;
}

TEST(QueuedDrain, ABacklogIsWrittenInSlicesInOrderAndAWorkersStatementWaitsForOneSliceAtMost) {
  struct Case {
    // Neither backlog is a multiple of the slice, so the last slice is a short one.
    const char* what;
    int backlog;
  } cases[] = {{"two slices and one", 2 * static_cast<int>(kLogDrainSlice) + 1},
               {"several slices", 5 * static_cast<int>(kLogDrainSlice) + 3}};
  const int slice = static_cast<int>(kLogDrainSlice);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<OutageLog>();
    auto journal = std::make_shared<ReceivingJournal>();
    std::uint32_t now = 1000;
    // One log serves as both ports, so written shows a single order across them. The clock reads
    // now by reference, and the test moves time by changing that variable.
    auto ports = std::make_shared<QueuedLogPorts>(log, log, journal, [&now] { return now; });
    log->failing = true;
    // The IDs count up from 0, which makes the order of writing visible in the log's record.
    for (int i = 0; i < c.backlog; ++i) ports->SetTarget(i, u"D:\\", u"D:\\f");
    ASSERT_EQ(ports->Waiting(), static_cast<std::size_t>(c.backlog));
    log->failing = false;
    now += kLogRetryPauseMs;

    EXPECT_FALSE(ports->WriteWaiting()) << "more wait after one slice";
    EXPECT_EQ(log->written, Targets(0, slice));
    ports->MarkReceived(7);  // a worker's own statement
    // In the first case the backlog is two slices and one, so one target and the new statement are
    // now waiting. The new one may not overtake that target.
    EXPECT_EQ(log->written, Targets(0, 2 * slice)) << "one more slice, then it returns, its statement waiting";
    EXPECT_TRUE(journal->Holds(PauseCause::ReceiveLog)) << "until all are written";

    sim::SimThreads threads;
    int refreshes = 0;
    EXPECT_TRUE(ports->StartWritingWaiting(threads, [&refreshes] { ++refreshes; }));
    threads.RunAll();
    auto expected = Targets(0, c.backlog);
    expected.push_back("received 7");
    EXPECT_EQ(log->written, expected) << "the scan tick's worker writes every slice, in order";
    EXPECT_EQ(ports->Waiting(), 0u);
    // One refresh for the whole drain, not one for each slice.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(journal->Holds(PauseCause::ReceiveLog));
  }
}

TEST(QueuedDrain, ProvisionalIdsAreForgottenOnceTheirRowsAreLongWritten) {
  struct Case {
    const char* what;
    int provisional;       // rows written during the outage
    bool ticks;            // a tick count to age them by
    std::size_t keptAfter;  // remembered after kProvisionalIdKeepMs
  } cases[] = {
      {"by age", 3, true, 0},
      {"by number, without a tick count", static_cast<int>(kProvisionalIdsKept) + 10, false, kProvisionalIdsKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto log = std::make_shared<OutageLog>();
    // This start lies 294,967,296 ticks below the point where a 32-bit count returns to zero.
    std::uint32_t now = 4000000000u;  // ages are counted across the wrap of the tick count
    // Left empty in the case without a tick count, where only the number of IDs can limit what is
    // remembered.
    std::function<std::uint32_t()> ticks;
    if (c.ticks) ticks = [&now] { return now; };
    auto ports = std::make_shared<QueuedLogPorts>(log, log, std::make_shared<ReceivingJournal>(), ticks);
    log->failing = true;
    std::vector<std::int32_t> ids;
    // The log refuses these rows, so the IDs returned are provisional; the log assigns its own,
    // from 101 on, when the rows are finally written.
    for (int i = 0; i < c.provisional; ++i) ids.push_back(ports->InsertOffer(u"1", u"n", u"f"));
    log->failing = false;
    now += kLogRetryPauseMs;
    sim::SimThreads threads;
    ports->StartWritingWaiting(threads, {});
    threads.RunAll();
    ASSERT_EQ(ports->Waiting(), 0u);

    // The rows were written one retry pause after they were offered. This step puts the clock one
    // tick short of kProvisionalIdKeepMs since the offers.
    now += kProvisionalIdKeepMs - kLogRetryPauseMs - 1;
    ports->MarkReceived(ids.back());
    EXPECT_EQ(log->written.back(), "received " + std::to_string(log->lastId)) << "still known within the bound";
    // Now exactly kProvisionalIdKeepMs has passed since the rows were written, counted from the
    // moment of the drain.
    now += 1 + kLogRetryPauseMs;
    ports->WriteWaiting();
    // By number, ten more IDs than the limit were handed out, so the ten surplus ones must be
    // gone.
    EXPECT_EQ(ports->ProvisionalIds(), c.keptAfter);
    if (c.keptAfter == 0) {
      const auto before = log->written.size();
      ports->MarkReceived(ids.front());
      EXPECT_EQ(log->written.size(), before) << "a forgotten ID changes nothing";
    }
  }
}

}  // namespace
}  // namespace quorvel
