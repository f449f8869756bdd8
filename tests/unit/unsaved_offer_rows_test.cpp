// A row written for an offer by a run that was ended before saving it is
// taken again by the next run when the offer is found again, so the offer
// keeps one row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/discovery/UnsavedOfferRows.h"
#include "log/LogPorts.h"
#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"
#include "tests/support/TempFolder.h"

namespace quorvel {
namespace {

TEST(UnsavedOfferRows, HandsEachRowOutOnceOldestFirstForItsOwnOfferOnly) {
  UnsavedOfferRows rows;
  rows.Add(9, u"111", u"张三", u"a.txt");
  rows.Add(4, u"111", u"张三", u"a.txt");
  rows.Add(5, u"111", u"李四", u"a.txt");
  rows.Add(6, u"222", u"张三", u"a.txt");
  rows.Add(0, u"111", u"张三", u"b.txt");
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt"), 4);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt"), 9);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt"), 0);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"b.txt"), 0);
  EXPECT_EQ(rows.Take(u"222", u"张三", u"a.txt"), 6);
  EXPECT_EQ(rows.Take(u"111", u"李四", u"a.txt"), 5);
}

TEST(UnsavedOfferRows, ARowHandedOverTwiceIsStillHandedOutOnce) {
  // The client ended twice before its offer was met again.
  UnsavedOfferRows rows;
  rows.Add(7, u"111", u"张三", u"a.txt");
  rows.Add(7, u"111", u"张三", u"a.txt");
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt"), 7);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt"), 0);
}

TEST(UnsavedOfferRows, OnlyARowOfTheDayBeforeIsTakenOver) {
  const LocalTime now{2026, 3, 1, 8, 30, 0, 0, 0};
  for (const auto& [rowDate, taken] : std::vector<std::pair<Text, bool>>{
           {u"2026-03-01 08:29:59", true},
           {u"2026-02-28 08:30:00", true},  // across the month's end
           {u"2026-02-28 08:29:59", false},
           {u"2025-03-01 08:30:00", false},
           {u"2026-03-01 08:30:01", false},  // stamped after now: a clock set back
           {u"", false},
           {u"not a date", false}})
    EXPECT_EQ(RecentEnoughToTakeOver(rowDate, now), taken) << TextToUtf8(rowDate);
}

TEST(UnsavedOfferRows, TheLogsOfferPortTakesALeftRowBeforeWritingANewOne) {
  const test::TempFolder folder;
  {
    std::shared_ptr<ReceiveLog> log =
        ReceiveLog::Open(folder.AsDataFolder(), "pw", [] { return LocalTime{2026, 12, 15, 9, 0, 0, 0, 2}; });
    ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
    const std::int32_t left = log->InsertOffer(u"111", u"张三", u"a.txt");  // the earlier run's row

    auto unsaved = std::make_shared<UnsavedOfferRows>();
    unsaved->Add(left, u"111", u"张三", u"a.txt");
    LogPorts ports(log, unsaved);
    EXPECT_EQ(ports.InsertOffer(u"111", u"张三", u"a.txt"), left);
    const std::int32_t second = ports.InsertOffer(u"111", u"张三", u"a.txt");  // the same name offered again
    EXPECT_GT(second, left);
    EXPECT_EQ(log->CountRows(RowScope::All), 2);
  }
}

}  // namespace
}  // namespace quorvel
