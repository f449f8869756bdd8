// A row written for an offer by a run that was ended before saving it, or
// kept when the client ended, is taken again when the offer is found again,
// so the offer keeps one row; never by an offer of another chat or day, nor
// while an offer of this run still has it.
#include <gtest/gtest.h>

#include <string>

#include "core/discovery/UnsavedOfferRows.h"
#include "discovery_fixture.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using namespace quorvel::testing;

const LocalTime kKeptRowTakenAt{2026, 12, 15, 9, 0, 0, 0, 2};
const Text kKeptRowDate = u"2026-12-15 08:00:00";

TEST(UnsavedOfferRows, HandsEachRowOutOnceOldestFirstForItsOwnOfferOnly) {
  UnsavedOfferRows rows;
  rows.Add(9, u"111", u"张三", u"a.txt", kKeptRowDate);
  rows.Add(4, u"111", u"张三", u"a.txt", kKeptRowDate);
  rows.Add(5, u"111", u"李四", u"a.txt", kKeptRowDate);
  rows.Add(6, u"222", u"张三", u"a.txt", kKeptRowDate);
  rows.Add(0, u"111", u"张三", u"b.txt", kKeptRowDate);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 4);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 9);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 0);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"b.txt", kKeptRowTakenAt), 0);
  EXPECT_EQ(rows.Take(u"222", u"张三", u"a.txt", kKeptRowTakenAt), 6);
  EXPECT_EQ(rows.Take(u"111", u"李四", u"a.txt", kKeptRowTakenAt), 5);
}

TEST(UnsavedOfferRows, ARowHandedOverTwiceIsStillHandedOutOnce) {
  // The client ended twice before its offer was met again.
  UnsavedOfferRows rows;
  rows.Add(7, u"111", u"张三", u"a.txt", kKeptRowDate);
  rows.Add(7, u"111", u"张三", u"a.txt", kKeptRowDate);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 7);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 0);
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

// The day is counted when the row is taken, and a row an offer of this run
// holds (a client that kept running shows it still) goes to no other offer;
// what the row was kept with never stands for either.
TEST(UnsavedOfferRows, ARowGoesOnlyToAnOfferOfItsDayThatNoOfferOfThisRunHolds) {
  struct Case {
    const char* what;
    LocalTime takenAt;
    bool heldByAnOffer;
    std::int32_t taken;
  };
  const std::vector<Case> cases = {
      {"kept within the day, taken days later", {2026, 12, 18, 9, 0, 0, 0, 5}, false, 0},
      {"kept within the day, taken a minute past it", {2026, 12, 16, 8, 0, 1, 0, 3}, false, 0},
      {"its offer still shows it in a live chat", kKeptRowTakenAt, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnsavedOfferRows rows;
    bool held = c.heldByAnOffer;
    rows.Hold(3, [&held] { return held; });
    rows.Add(3, u"111", u"张三", u"a.txt", kKeptRowDate);
    EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", c.takenAt), c.taken);
  }
}

TEST(UnsavedOfferRows, ARowHeldOnlyUntilItsOfferLetsGoIsTakenThen) {
  UnsavedOfferRows rows;
  bool held = true;
  rows.Hold(3, [&held] { return held; });
  rows.Add(3, u"111", u"张三", u"a.txt", kKeptRowDate);
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 0);
  held = false;  // its client ended: the offer comes back in a new window
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 3);
  EXPECT_TRUE(rows.UsedThisRun(3));
  EXPECT_FALSE(rows.Withdraw(3)) << "the offer that took it decides it";
  rows.Add(4, u"111", u"张三", u"a.txt", kKeptRowDate);
  EXPECT_TRUE(rows.Withdraw(4));
  EXPECT_EQ(rows.Take(u"111", u"张三", u"a.txt", kKeptRowTakenAt), 0) << "withdrawn, it goes to no offer";
}

// Through the offer search: a kept row goes to the offer of its chat and
// name, and a second offer of that name in the same live chat (a client that
// kept running while another ended) gets a row of its own.
TEST(UnsavedOfferRows, TheOfferSearchTakesAKeptRowOnlyForAnOfferThatNoneOfThisRunHolds) {
  ClientDesk d;
  auto unsaved = std::make_shared<UnsavedOfferRows>();
  d.services->unsaved = unsaved;
  d.log->InsertOffer(u"123456", u"张三", u"a.txt");  // the earlier run's row 1
  unsaved->Add(1, u"123456", u"张三", u"a.txt", kKeptRowDate);
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {At(Button(u"另存为"), 530, 410)})}));
  d.Search(chat);
  ASSERT_EQ(d.Offers().size(), 1u);
  EXPECT_EQ(d.Offers()[0].id, 1);
  EXPECT_EQ(d.log->rows.size(), 1u) << "no second row for the offer";

  // Another client process ended: every unfinished row is kept again, this
  // one too, while its offer still shows in the chat.
  unsaved->Add(1, u"123456", u"张三", u"a.txt", kKeptRowDate);
  d.sim.accessibility.SetTree(chat, Pane(u"root", {Item(u"a.txt", {At(Button(u"另存为"), 530, 410)}),
                                                   Item(u"a.txt", {At(Button(u"另存为"), 530, 450)})}));
  d.Search(chat);
  const auto offers = d.Offers();
  ASSERT_EQ(offers.size(), 3u);
  EXPECT_EQ(offers[1].id, 1) << "the first offer keeps its row";
  EXPECT_EQ(offers[2].id, 2) << "the second offer of the name gets its own";

  // This client ends too; the first offer comes back in its new window.
  d.sim.desktop.DestroyWindow(chat);
  const HWnd again = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {At(Button(u"另存为"), 530, 410)})}));
  d.Search(again);
  ASSERT_EQ(d.Offers().size(), 4u);
  EXPECT_EQ(d.Offers()[3].id, 1);
}

// A month of offers holds a row each; only rows a left-behind watch may ask
// about, or kept rows still recent enough to take, are remembered, so the
// record keeps the size of a day's rows, not of the run's.
TEST(UnsavedOfferRows, KeepsOnlyWhatAWatchOrARecentOfferCanStillAskFor) {
  UnsavedOfferRows rows;
  rows.Watched(2);
  rows.Add(3, u"111", u"张三", u"a.txt", u"2026-12-14 08:00:00");  // its offer never shows again
  for (std::int32_t id = 10; id < 2010; ++id) rows.Hold(id, [] { return false; });
  rows.Hold(2, [] { return false; });
  EXPECT_TRUE(rows.UsedThisRun(2)) << "the watch of row 2 asks";
  EXPECT_EQ(rows.Take(u"111", u"李四", u"b.txt", {2026, 12, 15, 9, 0, 0, 0, 2}), 0);
  EXPECT_LE(rows.Size(), 80u) << "rows held by offers that let go, and a kept row a day old, are forgotten";
}

}  // namespace
}  // namespace quorvel
