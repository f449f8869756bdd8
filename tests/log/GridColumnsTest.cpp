// What the record page shows of an offer that was not received.
#include "log/GridColumns.h"

#include <gtest/gtest.h>

namespace qv::test {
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
    row.Tries = c.tries;
    row.GivenUp = c.givenUp;
    row.Reason = c.reason;
    const UnfinishedCells cells = UnfinishedCellsOf(row);
    EXPECT_EQ(cells, (UnfinishedCells{u"2026/12/15 09:08:07", u"小明", u"AUX", u"10001", c.state, c.shown})) << c.label;
  }
}

}  // namespace
}  // namespace qv::test
