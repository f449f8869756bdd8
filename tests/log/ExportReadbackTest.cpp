// Each export is opened by LibreOffice, converted to CSV and compared cell by
// cell with the rows it was written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "LogTestSupport.h"
#include "log/export/Export.h"
#include "log/export/XlsExport.h"

#ifndef _WIN32
namespace qv::test {
namespace {

using Table = std::vector<std::vector<std::string>>;

Table ParseCsv(const std::string& text) {
  Table table;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(cell));
      table.push_back(std::move(row));
      row.clear();
      cell.clear();
      any = false;
    } else {
      cell += c;
      any = true;
    }
  }
  if (any) {
    row.push_back(std::move(cell));
    table.push_back(std::move(row));
  }
  return table;
}

constexpr char kAsCsv[] = "csv:Text - txt - csv (StarCalc):44,34,76,1";
constexpr char kAllSheetsAsCsv[] = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";

class ExportReadbackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { profile_ = new TempFolder(); }
  static void TearDownTestSuite() {
    delete profile_;
    profile_ = nullptr;
  }
  void SetUp() override {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) QV_SKIP_WITHOUT("LibreOffice (soffice)");
  }

  // Converts input with LibreOffice; the CSV files it wrote, by name.
  std::vector<std::filesystem::path> Convert(const std::filesystem::path& input, const std::string& infilter,
                                             const char* convertTo = kAsCsv) {
    const auto out = work_.Path() / "out";
    std::filesystem::create_directories(out);
    std::string command = "soffice -env:UserInstallation=file://" + (profile_->Path() / "profile").string() +
                          " --headless --norestore";
    if (!infilter.empty()) command += " '--infilter=" + infilter + "'";
    command += " --convert-to '" + std::string(convertTo) + "' --outdir '" + out.string() + "' '" + input.string() +
               "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(out)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  Table ReadBack(ExportFormat format, const std::string& infilter) {
    const auto file = work_.Path() / ("export." + TextToUtf8(ExportExtension(format)));
    ExportRows(format, rows_, Utf8ToText(file.string()));
    const auto converted = Convert(file, infilter);
    if (converted.size() != 1) {
      ADD_FAILURE() << "LibreOffice wrote " << converted.size() << " files";
      return {};
    }
    return ParseCsv(ReadBytes(converted[0]));
  }

  static Table Expected(const std::vector<GridCells>& rows) {
    Table table{{"日期", "昵称", "文件名", "QQ", "存放路径"}};
    for (const auto& row : rows) {
      table.emplace_back();
      for (const auto& cell : row) table.back().push_back(TextToUtf8(cell));
    }
    return table;
  }

  static TempFolder* profile_;
  TempFolder work_;
  std::vector<GridCells> rows_ = {
      {u"2026/12/15 09:30:00", u"小明", u"报告 it's \"final\"; v2.docx", u"12345678", u"D:\\收件\\小明\\"},
      {u"2026/12/14 23:59:59", u"O'Brien & <Co>", u"a,b;c.txt", u"10001", u"C:\\in\\"},
      {u"2026/01/02 03:04:05", u"张三{x}", u"数据 表.xls", u"87654321", u"E:\\文件 夹\\"},
  };
};

TempFolder* ExportReadbackTest::profile_ = nullptr;

constexpr char kTextColumns[] = "1/2/2/2/3/2/4/2/5/2";

TEST_F(ExportReadbackTest, EachFormatReadsBackCellForCell) {
  struct Case {
    ExportFormat format;
    std::string infilter;
  } cases[] = {
      {ExportFormat::Xls, ""},
      {ExportFormat::Txt, std::string("Text - txt - csv (StarCalc):9,34,76,1,") + kTextColumns},
      {ExportFormat::Csv, std::string("Text - txt - csv (StarCalc):44,34,76,1,") + kTextColumns},
      {ExportFormat::Htm, "calc_HTML_WebQuery"},
      {ExportFormat::Rtf, "Rich Text Format (StarCalc)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TextToUtf8(ExportExtension(c.format)));
    EXPECT_EQ(ReadBack(c.format, c.infilter), Expected(rows_));
    std::filesystem::remove_all(work_.Path() / "out");
  }
}

// Opened as a user opens them, columns not set to text: a cell that looks
// like a formula shows as text, never as a result. The xls sheet holds text
// cells, which show as they are; the others show the apostrophe put in front.
TEST_F(ExportReadbackTest, CellsThatLookLikeFormulasShowAsText) {
  // This import does evaluate what it takes for a formula.
  const auto control = work_.Path() / "control.csv";
  WriteBytes(control, "a,b\r\n=1+1,x\r\n");
  const auto converted = Convert(control, "Text - txt - csv (StarCalc):44,34,76,1");
  ASSERT_EQ(converted.size(), 1u);
  ASSERT_EQ(ParseCsv(ReadBytes(converted[0])), (Table{{"a", "b"}, {"2", "x"}}));
  std::filesystem::remove_all(work_.Path() / "out");

  rows_ = {{u"2026/12/15 09:30:00", u"=1+1", u"+2+3", u"-4+1", u"@SUM(1;2)"},
           {u"2026/12/14 09:30:00", u"小明", u"=HYPERLINK(\"http://x\";\"y\")", u"10001", u"D:\\收件\\"}};
  const Table asIs = Expected(rows_);
  Table guarded = asIs;
  for (auto& row : guarded)
    for (auto& cell : row)
      if (!cell.empty() && std::string("=+-@").find(cell[0]) != std::string::npos) cell = "'" + cell;
  struct Case {
    ExportFormat format;
    std::string infilter;
    const Table& shows;
  } cases[] = {
      {ExportFormat::Xls, "", asIs},
      {ExportFormat::Txt, "Text - txt - csv (StarCalc):9,34,76,1", guarded},
      {ExportFormat::Csv, "Text - txt - csv (StarCalc):44,34,76,1", guarded},
      {ExportFormat::Htm, "calc_HTML_WebQuery", guarded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TextToUtf8(ExportExtension(c.format)));
    EXPECT_EQ(ReadBack(c.format, c.infilter), c.shows);
    std::filesystem::remove_all(work_.Path() / "out");
  }
}

TEST_F(ExportReadbackTest, AWorkbookLongerThanASheetGoesOnToFurtherSheets) {
  std::vector<GridCells> rows;
  for (int i = 0; i < 7; ++i) rows.push_back({u"2026/12/15 09:30:0" + IntToText(i), u"昵称" + IntToText(i), u"f", u"1", u"p"});
  const auto file = work_.Path() / "long.xls";
  WriteBytes(file, ExportAsXls(rows, 3));
  const auto sheets = Convert(file, "", kAllSheetsAsCsv);
  ASSERT_EQ(sheets.size(), 3u);
  for (std::size_t s = 0; s < 3; ++s) {
    const std::vector<GridCells> part(rows.begin() + s * 3, rows.begin() + std::min<std::size_t>(rows.size(), s * 3 + 3));
    EXPECT_EQ(ParseCsv(ReadBytes(sheets[s])), Expected(part)) << sheets[s];
  }
}

TEST_F(ExportReadbackTest, AnEmptyLogExportsTheTitleRow) {
  rows_.clear();
  EXPECT_EQ(ReadBack(ExportFormat::Xls, ""), Expected({}));
}

}  // namespace
}  // namespace qv::test
#endif
