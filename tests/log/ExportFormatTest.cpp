/*
 * Checks how a chosen path and a filter index from 1 to 5 become an export target, and how a typed
 * format name becomes a format. Each call to ChooseExportTarget passes a callback that answers
 * whether a name is taken, so the test decides that answer. An empty result means there is no
 * target.
 */
#include "log/export/ExportFormat.h"

#include <gtest/gtest.h>

#include "platform/TextUtil.h"

namespace quorvel::test {
namespace {

TEST(ExportFormatTest, FilterIndexGivesTheFormatAndTheNameItsExtension) {
  struct Case {
    Text chosen;
    int filterIndex;
    Text expected;
  } cases[] = {
      {u"C:\\out\\log", 1, u"C:\\out\\log.xls"},
      {u"C:\\out\\log", 3, u"C:\\out\\log.csv"},
      {u"C:\\out\\log.CSV", 3, u"C:\\out\\log.CSV"},
      {u"C:\\out\\log.cSv", 3, u"C:\\out\\log.cSv"},
      {u"C:\\out\\logxls", 1, u"C:\\out\\logxls"},  // only the last three characters count
      {u"C:\\out\\log.txt", 1, u"C:\\out\\log.txt.xls"},
      {u"C:\\out\\记录", 4, u"C:\\out\\记录.htm"},
      {u"C:\\out\\r.html", 4, u"C:\\out\\r.html.htm"},
      {u"ab", 5, u"ab.rtf"},
      {u"C:\\out\\x.txt", 2, u"C:\\out\\x.txt"},
  };
  for (const auto& c : cases) {
    const auto target = ChooseExportTarget(c.chosen, c.filterIndex, [](const Text&) { return false; });
    ASSERT_TRUE(target) << TextToUtf8(c.chosen);
    EXPECT_EQ(target->fileName, c.expected) << TextToUtf8(c.chosen);
    // The enum's values have to equal the filter indexes, so renumbering ExportFormat breaks this
    // check.
    EXPECT_EQ(target->format, static_cast<ExportFormat>(c.filterIndex));
    EXPECT_FALSE(target->askBeforeOverwrite);
  }
}

TEST(ExportFormatTest, StopsOnABlankNameOrAnUnknownFilter) {
  const auto none = [](const Text&) { return false; };
  EXPECT_FALSE(ChooseExportTarget(u"", 1, none));
  EXPECT_FALSE(ChooseExportTarget(u"   ", 1, none));
  // 0 and 6 lie just outside the valid indexes.
  EXPECT_FALSE(ChooseExportTarget(u"log", 0, none));
  EXPECT_FALSE(ChooseExportTarget(u"log", 6, none));
}

TEST(ExportFormatTest, AsksBeforeOverwritingTheFinalName) {
  Text asked;
  // The callback must be given the completed name, log.txt for index 2. Asked about the bare log,
  // it would answer for a file that is not the one written.
  const auto target = ChooseExportTarget(u"C:\\out\\log", 2, [&](const Text& name) {
    asked = name;
    return true;
  });
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->askBeforeOverwrite);
  EXPECT_EQ(asked, u"C:\\out\\log.txt");
}

TEST(ExportFormatTest, FormatNamesOfTheCommandLine) {
  EXPECT_EQ(ExportFormatFromName("xls"), ExportFormat::Xls);
  EXPECT_EQ(ExportFormatFromName("RTF"), ExportFormat::Rtf);
  EXPECT_EQ(ExportFormatFromName("html"), std::nullopt);
  EXPECT_EQ(ExportFormatFromName(""), std::nullopt);
}

}  // namespace
}  // namespace quorvel::test
