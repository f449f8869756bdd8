// The journal of pauses: one entry when a cause begins to hold and one when it
// passes, the offers held back in between, and the causes that hold now.
#include <gtest/gtest.h>

#include "core/form/ReceivingStatus.h"
#include "core/records/ReceivingJournal.h"
#include "platform/VisibleText.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

// The journal reads its time from the member now and reports to a listener that counts in changes.
// A test therefore dates the next entry by assigning to now, and a call that leaves changes as it
// was told the listener nothing.
struct JournalFixture : ::testing::Test {
  ReceivingJournal journal;
  // The last field is the weekday counted from Sunday as 0, so 4 is the Thursday this date falls
  // on.
  LocalTime now{2026, 12, 17, 23, 5, 0, 0, 4};
  int changes = 0;

  void SetUp() override {
    journal.SetTimeSource([this] { return now; });
    journal.SetListener([this] { ++changes; });
  }
};

TEST_F(JournalFixture, APauseIsKeptOnceWithItsTimeUntilItsCausePasses) {
  EXPECT_TRUE(journal.Pause(PauseCause::StorageFolder, u"E:\\收件"));
  now.hour = 23, now.minute = 6;
  EXPECT_FALSE(journal.Pause(PauseCause::StorageFolder, u"E:\\收件")) << "a pause that holds is not begun again";
  journal.Held(PauseCause::StorageFolder, {41, u"a.txt"});
  journal.Held(PauseCause::StorageFolder, {41, u"a.txt"});
  journal.Held(PauseCause::StorageFolder, {42, u"b.txt"});
  // This cause does not hold, so the offer is dropped: 43 appears in no entry and the listener is
  // not called. The same goes for the second 41 above, which is why four changes are counted in
  // the end.
  journal.Held(PauseCause::DiskFull, {43, u"c.txt"});
  EXPECT_TRUE(journal.Holds(PauseCause::StorageFolder));
  EXPECT_EQ(journal.StatusText(), u"储存目录不可用");

  now.hour = 23, now.minute = 50;
  EXPECT_TRUE(journal.Resume(PauseCause::StorageFolder));
  EXPECT_FALSE(journal.Resume(PauseCause::StorageFolder)) << "it no longer holds";
  EXPECT_EQ(journal.StatusText(), u"");

  const std::vector<HeldOffer> held{{41, u"a.txt"}, {42, u"b.txt"}};
  // The first entry keeps 23:05, since the refused second Pause at 23:06 left it alone. The
  // closing entry repeats the offers held, and its detail is empty because Resume was given none.
  const std::vector<JournalEntry> expected{
      {{2026, 12, 17, 23, 5, 0, 0, 4}, PauseCause::StorageFolder, false, u"E:\\收件", held},
      {{2026, 12, 17, 23, 50, 0, 0, 4}, PauseCause::StorageFolder, true, u"", held},
  };
  EXPECT_EQ(journal.Entries(), expected);
  EXPECT_EQ(changes, 4) << "pause, two offers, resume";
}

TEST_F(JournalFixture, CausesHoldSideBySideAndTheStatusNamesEachInTheOrderTheyBegan) {
  journal.Pause(PauseCause::DiskFull);
  journal.Pause(PauseCause::ReceiveLog);
  journal.Pause(PauseCause::ClientGone);
  EXPECT_EQ(journal.StatusText(), u"磁盘空间不足，接收记录无法写入，找不到QQ聊天窗口");
  journal.Resume(PauseCause::ReceiveLog);
  EXPECT_EQ(journal.Holding(), (std::vector{PauseCause::DiskFull, PauseCause::ClientGone}));
  journal.Pause(PauseCause::ReceiveLog);
  journal.Held(PauseCause::ReceiveLog, {0, u"d.txt"});
  const auto entries = journal.Entries();
  // Three pauses, one resume and the log pause begun anew make five, so the new pause is the last,
  // at index 4.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_TRUE(entries[2].offers.empty()) << "the first log pause held nothing";
  EXPECT_EQ(entries[4].offers, (std::vector<HeldOffer>{{0, u"d.txt"}})) << "only the pause that holds takes offers";
}

TEST(ReceivingJournal, KeepsTheNewestEntriesOnly) {
  ReceivingJournal journal;
  for (std::size_t i = 0; i < ReceivingJournal::kKeptEntries; ++i) {
    journal.Pause(PauseCause::SleepRefused, IntToText(static_cast<int>(i)));
    journal.Resume(PauseCause::SleepRefused);
  }
  const auto entries = journal.Entries();
  ASSERT_EQ(entries.size(), ReceivingJournal::kKeptEntries);
  // Each round adds two entries, so twice the kept number are written and the older half is
  // dropped. With a limit of 10, rounds 0 to 9 write 20 entries and the kept ones start at the
  // pause of round 5. This needs an even limit; with an odd one the front would be a resume, which
  // has no detail here.
  EXPECT_EQ(entries.front().detail, IntToText(static_cast<int>(ReceivingJournal::kKeptEntries / 2)));
  EXPECT_TRUE(entries.back().resumed);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(ReceivingStatus, TheWindowAndTheTrayTipNameWhatHoldsAndTheRecordPageEachPause) {
  EXPECT_EQ(StatusLine(u""), u"");
  EXPECT_EQ(StatusLine(u"储存目录不可用"), u"接收暂停：储存目录不可用");
  const JournalEntry entry{{2026, 1, 2, 3, 4, 5, 0, 5}, PauseCause::StorageFolder, true, u"E:\\收件",
                           {{41, u"a.txt"}, {42, u"b\u202Etxt.exe"}}};
  const PauseCells expected{u"2026-01-02 03:04:05", u"恢复接收", u"储存目录不可用", u"E:\\收件",
                            u"a.txt；" + WithHiddenCharactersShown(u"b\u202Etxt.exe")};
  EXPECT_EQ(PauseCellsOf(entry), expected);
  // The override U+202E would make this name read as bexe.txt. Comparing with the raw name also
  // proves that the helper used to build the expected cell changes something.
  EXPECT_NE(expected[4], u"a.txt；b\u202Etxt.exe") << "a sender's hidden characters are shown";
}

}  // namespace
}  // namespace quorvel
