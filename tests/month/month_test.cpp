// A month unattended, in the sim and through the wiring Quorvel.exe runs: run
// once for the suite, then judged by a few strong checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/month/MonthSim.h"
#include "tests/support/TempFolder.h"

namespace quorvel::month {
namespace {

class MonthInTheSim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The log in memory where the system has such a folder: the month
    // commits some 40,000 statements, each synced to the disk.
    std::error_code error;
    const bool memory = std::filesystem::is_directory("/dev/shm", error);
    folder_ = memory ? new test::TempFolder("/dev/shm") : new test::TempFolder();
    MonthOptions options;
    options.dataFolder = folder_->Path();
    result_ = new MonthResult(RunMonth(options));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete folder_;
  }
  static const MonthResult& Result() { return *result_; }

 private:
  static inline test::TempFolder* folder_ = nullptr;
  static inline MonthResult* result_ = nullptr;
};

std::string Lines(const std::vector<std::string>& lines, std::size_t most = 20) {
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < most; ++i) out += lines[i] + "\n";
  if (lines.size() > most) out += "... and " + std::to_string(lines.size() - most) + " more\n";
  return out;
}

// Received once, in the folder of the day its target was chosen, its own file
// and nothing replaced, one row; or given up with its reason.
TEST_F(MonthInTheSim, EveryOfferEndsOnce) {
  const MonthResult& r = Result();
  EXPECT_EQ(r.days, 30);
  EXPECT_GE(r.offers, 30 * 290);
  EXPECT_GT(r.received, r.offers / 2) << "the month received too little to judge";
  EXPECT_EQ(r.duplicates, 0);
  EXPECT_EQ(r.replaced, 0);
  EXPECT_TRUE(r.unended.empty()) << Lines(r.unended);
}

// At every quiet hour nothing is left over; the long-lived containers hold as
// much on day 30 as on day 3. Both days are a few days after a switch-on
// (day 3 two days after the first, day 30 five days after the fourth weekly
// one), so a container that forgets what ended keeps to day 3's size plus a
// tenth and 50, and one that grows with the run is twice as large or more.
TEST_F(MonthInTheSim, QuietHoursLeaveNothingAndNothingGrows) {
  const MonthResult& r = Result();
  EXPECT_TRUE(r.leftOver.empty()) << Lines(r.leftOver);
  ASSERT_GE(r.quietHours.size(), 30u);
  const QuietHour& day3 = r.quietHours[2];
  const QuietHour& day30 = r.quietHours[29];
  const std::size_t bound = ContainerTotal(day3) + ContainerTotal(day3) / 10 + 50;
  EXPECT_LE(ContainerTotal(day30), bound) << "day 3: " << ContainerTotal(day3) << ", thread list "
                                          << day3.sizes.searchThreadList << ", ledger " << day3.ledgerNames
                                          << "; day 30: thread list " << day30.sizes.searchThreadList << ", ledger "
                                          << day30.ledgerNames << ", unsaved rows " << day30.sizes.unsavedRows
                                          << ", journal " << day30.sizes.journalEntries;
}

// One start reply and one outcome reply per offer at most, however often it
// was tried.
TEST_F(MonthInTheSim, RepliesAreCountedPerOffer) { EXPECT_LE(Result().repliesPerOfferMax, 2); }

}  // namespace
}  // namespace quorvel::month
