// What each export writes for one cell: a cell that a spreadsheet program
// would take for a formula gets an apostrophe in front in the csv, txt and htm
// files (escaped in the page); every other cell, and every cell of the rtf
// table, is written as it is.
#include <gtest/gtest.h>

#include "log/export/TextExports.h"
#include "log/export/XlsExport.h"
#include "platform/TextUtil.h"

namespace quorvel::test {
namespace {

// The row's last line in the file, for a row whose last cell is cell.
std::string LastLine(const std::string& file, const std::string& end) {
  const auto stop = file.rfind(end);
  const auto start = file.rfind('\n', stop - 1);
  return file.substr(start + 1, stop + end.size() - start - 1);
}

TEST(ExportCellsTest, FormulaLikeCellsAreWrittenAsTextAndOthersAsTheyAre) {
  struct Case {
    Text cell;
    std::string csv, txt, htm;
  };
  const std::vector<Case> cases = {
      // Ordinary cells, unchanged.
      {u"小明", "小明", "小明", "小明"},
      {u"a-b+c=d@e.txt", "a-b+c=d@e.txt", "a-b+c=d@e.txt", "a-b+c=d@e.txt"},
      {u"12345678", "12345678", "12345678", "12345678"},
      {u"", "", "", ""},
      {u" =1+1", " =1+1", " =1+1", " =1+1"},
      {u"＝1+1", "＝1+1", "＝1+1", "＝1+1"},
      // Cells a spreadsheet program would evaluate.
      {u"=1+1", "'=1+1", "'=1+1", "&#39;=1+1"},
      {u"+86 138", "'+86 138", "'+86 138", "&#39;+86 138"},
      {u"-2+3", "'-2+3", "'-2+3", "&#39;-2+3"},
      {u"@SUM(A1:A9)", "'@SUM(A1:A9)", "'@SUM(A1:A9)", "&#39;@SUM(A1:A9)"},
      {u"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
       "'=HYPERLINK(\"http://x\",\"y\")", "&#39;=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)"},
      // The text file has no tab or line break inside a cell.
      {u"\t=1+1", "'\t=1+1", "' =1+1", "&#39;\t=1+1"},
      {u"\r=1+1", "\"'\r=1+1\"", "' =1+1", "&#39;\r=1+1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.cell));
    const std::vector<GridCells> rows = {{u"2026/12/15 09:30:00", u"n", u"f", u"1", c.cell}};
    EXPECT_EQ(LastLine(ExportAsCsv(rows), "\r\n"), "2026/12/15 09:30:00,n,f,1," + c.csv + "\r\n");
    EXPECT_EQ(LastLine(ExportAsText(rows), "\r\n"), "2026/12/15 09:30:00\tn\tf\t1\t" + c.txt + "\r\n");
    EXPECT_NE(ExportAsHtml(rows).find("<td>1</td><td>" + c.htm + "</td></tr>"), std::string::npos);
  }
}

TEST(ExportCellsTest, TheRtfTableKeepsEveryCellAsItIs) {
  const std::vector<GridCells> rows = {{u"2026/12/15 09:30:00", u"=1+1", u"-f", u"@1", u"+p"}};
  const std::string rtf = ExportAsRtf(rows);
  EXPECT_NE(rtf.find("2026/12/15 09:30:00\\cell =1+1\\cell -f\\cell @1\\cell +p\\cell "), std::string::npos) << rtf;
}

// LibreOffice reads the workbook back in the plain tree; here its writer runs
// under the sanitizers, over more rows than one sheet takes.
TEST(ExportCellsTest, TheWorkbookHoldsEveryRowOnItsSheets) {
  std::vector<GridCells> rows;
  for (int i = 0; i < 7; ++i) rows.push_back({u"2026/12/15 09:30:00", u"昵称" + IntToText(i), u"=f", u"1", u"D:\\收件\\"});
  const std::string workbook = ExportAsXls(rows, 3);
  ASSERT_GE(workbook.size(), 8u);
  EXPECT_EQ(workbook.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));  // a compound file
  for (const auto& row : rows) {
    const Text& nick = row[1];
    const std::string utf16(reinterpret_cast<const char*>(nick.data()), nick.size() * sizeof(char16_t));
    EXPECT_NE(workbook.find(utf16), std::string::npos) << TextToUtf8(nick);
  }
}

}  // namespace
}  // namespace quorvel::test
