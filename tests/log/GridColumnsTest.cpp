// What the record page shows of an offer that was not received.
#include "log/GridColumns.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

TEST(UnfinishedCellsOf, SaysHowTheOfferStandsAndWhy) {
  ReceiveRow row{7, 0, u"2026-12-15 09:08:07", u"10001", u"小明", u"", u"AUX", u""};
  struct Case {
    const char* label;
    std::int32_t tries;
    bool givenUp;
    Text reason;
    Text state;
    Text shown;
  };
  const std::vector<Case> cases = {
      {"under way", 0, false, u"", u"未完成", u""},
      {"failed once", 1, false, u"传输失败", u"等待重试", u"传输失败（已尝试1次）"},
      {"given up", 3, true, u"保存对话框没有打开", u"已放弃", u"保存对话框没有打开（已尝试3次）"},
  };
  for (const auto& c : cases) {
    row.tries = c.tries;
    row.givenUp = c.givenUp;
    row.reason = c.reason;
    const UnfinishedCells cells = UnfinishedCellsOf(row);
    EXPECT_EQ(cells, (UnfinishedCells{u"2026/12/15 09:08:07", u"小明", u"AUX", u"10001", c.state, c.shown})) << c.label;
  }
}

// Nick, name, QQ and folder come from senders: the grid and every export show
// their hidden characters as marks, never as the text would render.
TEST(GridCellsOf, ShowsWhatASenderHidInANameAsMarks) {
  ReceiveRow row;
  row.date = u"2026-12-15 09:08:07";
  row.qq = u"10001\u200B";
  row.nick = u"\u202E三张";
  row.name = u"a\u202Efdp.exe";
  row.path = u"D:\\收件\\\u202E三张\\";
  row.file = u"D:\\收件\\\u202E三张\\a_fdp.exe";
  EXPECT_EQ(GridCellsOf(row), (GridCells{u"2026/12/15 09:08:07", u"[U+202E]三张", u"a[U+202E]fdp.exe",
                                         u"10001[U+200B]", u"D:\\收件\\[U+202E]三张\\"}));
  const UnfinishedCells unfinished = UnfinishedCellsOf(row);
  EXPECT_EQ(unfinished[1], u"[U+202E]三张");
  EXPECT_EQ(unfinished[2], u"a[U+202E]fdp.exe");
  EXPECT_EQ(unfinished[3], u"10001[U+200B]");
}

}  // namespace
}  // namespace quorvel::test
