// A writer killed with SIGKILL at random moments never loses a row whose call
// had returned, and never leaves a damaged file.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "LogTestSupport.h"
#include "tests/support/TestSeed.h"

namespace quorvel::test {
namespace {

// The child reports each call on the pipe only after the call returned.
[[noreturn]] void RunWriter(const Text& folder, int reportFd, unsigned seed) {
  ManualClock clock;
  auto log = ReceiveLog::Open(folder, kTestPassword, clock.Fn());
  // _exit skips the exit handlers and buffered output the child inherited from the test process.
  // Any exit code makes WIFSIGNALED false in the parent, which fails the round.
  if (!log->IsOpen()) _exit(3);
  auto report = [reportFd](char op, std::int32_t id) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%c %d\n", op, id);
    if (write(reportFd, line, static_cast<std::size_t>(n)) != n) _exit(4);
  };
  // Runs until the kill. Rows with an even i are also marked received, so a kill can fall after
  // any of the three calls.
  for (unsigned i = 0;; ++i) {
    const auto id = log->InsertOffer(u"12345", u"nick", u"file-" + IntToText(seed) + u"-" + IntToText(i));
    report('I', id);
    log->SetTarget(id, u"C:\\in\\", u"C:\\in\\" + IntToText(id));
    report('T', id);
    if (i % 2 == 0) {
      log->MarkReceived(id);
      report('M', id);
    }
  }
}

struct Expectation {
  bool target = false;
  bool received = false;
};

TEST(CrashTest, RowsWhoseCallsReturnedSurviveAKillAtAnyMoment) {
  TempFolder folder;
  const TestSeed seed;
  SCOPED_TRACE(seed.Trace());
  std::mt19937 random(seed.Value());
  // Kept across rounds, as is the folder, so each reopening checks the rows of earlier rounds
  // again as well.
  std::map<std::int32_t, Expectation> promised;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      RunWriter(folder.AsDataFolder(), fds[1], static_cast<unsigned>(round));
    }
    // Without this the parent would itself hold a write end, and the draining read below would
    // never see the end of the pipe.
    close(fds[1]);
    // Let the child get a random number of calls done, then kill it at a
    // random point of its next ones.
    const std::size_t reportsBeforeKill = std::uniform_int_distribution<std::size_t>(1, 60)(random);
    std::string reports;
    std::size_t lines = 0;
    char buffer[256];
    while (lines < reportsBeforeKill) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      reports.append(buffer, static_cast<std::size_t>(n));
      lines = static_cast<std::size_t>(std::count(reports.begin(), reports.end(), '\n'));
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting first means the writer is gone before the log is reopened, and its last reports are
    // already in the pipe.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;
    // Reports still in the pipe outlive the child and count as promises too.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);

    // Drops a last line without its newline: "I 7\nT" keeps just "I 7\n". With no newline at all,
    // npos + 1 wraps to 0 and nothing is kept.
    std::istringstream in(reports.substr(0, reports.rfind('\n') + 1));
    char op;
    std::int32_t id;
    while (in >> op >> id) {
      if (op == 'T') promised[id].target = true;
      if (op == 'M') promised[id].received = true;
      // Indexing alone creates the entry with both flags false, so the row must exist even if
      // nothing more is known of it.
      if (op == 'I') promised[id];
    }

    ManualClock clock;
    auto log = ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn(), LogOpenMode::ExistingOnly);
    ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
    ASSERT_EQ(log->CheckIntegrity(), "ok");
    std::map<std::int32_t, ReceiveRow> stored;
    log->ForEachRow(RowScope::All, [&](const ReceiveRow& row) { stored[row.id] = row; });
    // Checked in one direction only: the log may hold more than was promised, since the kill can
    // fall between a call's return and its report.
    for (const auto& [promisedId, expect] : promised) {
      const auto it = stored.find(promisedId);
      ASSERT_NE(it, stored.end()) << "row " << promisedId << " lost";
      if (expect.target) {
        // The path was built from the row's own id (row 7 has C:\in\7), so a target stored on the
        // wrong row shows.
        EXPECT_EQ(it->second.file, u"C:\\in\\" + IntToText(promisedId));
      }
      if (expect.received) {
        EXPECT_EQ(it->second.state, 1) << "row " << promisedId;
      }
    }
  }
  // Keeps the test from passing with hardly any rows reported over its 20 rounds.
  EXPECT_GT(promised.size(), 20u);
}

}  // namespace
}  // namespace quorvel::test
#endif
