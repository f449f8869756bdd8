// Each export is opened by LibreOffice, converted to CSV and compared cell by
// cell with the rows it was written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "LogTestSupport.h"
#include "log/export/Export.h"
#include "log/export/XlsExport.h"

#ifndef _WIN32
namespace quorvel::test {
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
constexpr char kTextColumns[] = "1/2/2/2/3/2/4/2/5/2";
constexpr char kCsvImport[] = "Text - txt - csv (StarCalc):44,34,76,1";
constexpr char kTxtImport[] = "Text - txt - csv (StarCalc):9,34,76,1";

// One file for LibreOffice to open with an import filter (empty: by its type)
// and to save as CSV, one file per sheet with kAllSheetsAsCsv.
struct Conversion {
  std::filesystem::path input;
  std::string infilter;
  const char* convertTo = kAsCsv;
};

// Starting LibreOffice costs seconds, converting a file a fraction of one: the
// files that share their filters convert in one start.
class ExportReadbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) QV_SKIP_WITHOUT("LibreOffice (soffice)");
  }

  // The CSV files LibreOffice wrote for each input, in order; input stems are unique.
  std::map<std::filesystem::path, std::vector<std::filesystem::path>> ConvertAll(const std::vector<Conversion>& all) {
    std::map<std::pair<std::string, std::string>, std::vector<std::filesystem::path>> groups;
    for (const auto& c : all) groups[{c.infilter, c.convertTo}].push_back(c.input);
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> written;
    int group = 0;
    for (const auto& [filters, inputs] : groups) {
      const auto out = work_.Path() / ("out" + std::to_string(group++));
      std::filesystem::create_directories(out);
      std::string command = "soffice -env:UserInstallation=file://" + (work_.Path() / "profile").string() +
                            " --headless --norestore";
      if (!filters.first.empty()) command += " '--infilter=" + filters.first + "'";
      command += " --convert-to '" + filters.second + "' --outdir '" + out.string() + "'";
      for (const auto& input : inputs) command += " '" + input.string() + "'";
      command += " >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      for (const auto& entry : std::filesystem::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        for (const auto& input : inputs) {
          const std::string stem = input.stem().string();
          if (name == stem + ".csv" || name.rfind(stem + "-", 0) == 0) written[input].push_back(entry.path());
        }
      }
    }
    for (auto& [input, files] : written) std::sort(files.begin(), files.end());
    return written;
  }

  std::filesystem::path Export(const std::string& stem, ExportFormat format, const std::vector<GridCells>& rows) {
    const auto file = work_.Path() / (stem + "." + TextToUtf8(ExportExtension(format)));
    ExportRows(format, rows, Utf8ToText(file.string()));
    return file;
  }

  static Table Expected(const std::vector<GridCells>& rows) {
    Table table{{"日期", "昵称", "文件名", "QQ", "存放路径"}};
    for (const auto& row : rows) {
      table.emplace_back();
      for (const auto& cell : row) table.back().push_back(TextToUtf8(cell));
    }
    return table;
  }

  TempFolder work_;
};

// Every export, opened as its format is opened, reads back cell for cell.
// Opened as a user opens them, columns not set to text, a cell that looks like
// a formula shows as text, never as a result: the xls sheet holds text cells,
// which show as they are; the others show the apostrophe put in front. A
// workbook longer than a sheet goes on to further sheets, and an empty log
// exports the title row.
TEST_F(ExportReadbackTest, EveryExportReadsBackAsWritten) {
  const std::vector<GridCells> rows = {
      {u"2026/12/15 09:30:00", u"小明", u"报告 it's \"final\"; v2.docx", u"12345678", u"D:\\收件\\小明\\"},
      {u"2026/12/14 23:59:59", u"O'Brien & <Co>", u"a,b;c.txt", u"10001", u"C:\\in\\"},
      {u"2026/01/02 03:04:05", u"张三{x}", u"数据 表.xls", u"87654321", u"E:\\文件 夹\\"},
  };
  const std::vector<GridCells> formulas = {
      {u"2026/12/15 09:30:00", u"=1+1", u"+2+3", u"-4+1", u"@SUM(1;2)"},
      {u"2026/12/14 09:30:00", u"小明", u"=HYPERLINK(\"http://x\";\"y\")", u"10001", u"D:\\收件\\"}};
  const Table formulasAsIs = Expected(formulas);
  Table formulasGuarded = formulasAsIs;
  for (auto& row : formulasGuarded)
    for (auto& cell : row)
      if (!cell.empty() && std::string("=+-@").find(cell[0]) != std::string::npos) cell = "'" + cell;
  std::vector<GridCells> longRows;
  for (int i = 0; i < 7; ++i)
    longRows.push_back({u"2026/12/15 09:30:0" + IntToText(i), u"昵称" + IntToText(i), u"f", u"1", u"p"});

  // This import does evaluate what it takes for a formula.
  const auto control = work_.Path() / "control.csv";
  WriteBytes(control, "a,b\r\n=1+1,x\r\n");
  const auto longWorkbook = work_.Path() / "long.xls";
  WriteBytes(longWorkbook, ExportAsXls(longRows, 3));

  struct Case {
    Conversion conversion;
    std::vector<Table> shows;  // one per sheet
  };
  const std::vector<Case> cases = {
      {{control, kCsvImport}, {Table{{"a", "b"}, {"2", "x"}}}},
      {{Export("rows", ExportFormat::Xls, rows), ""}, {Expected(rows)}},
      {{Export("rows", ExportFormat::Txt, rows), std::string(kTxtImport) + "," + kTextColumns}, {Expected(rows)}},
      {{Export("rows", ExportFormat::Csv, rows), std::string(kCsvImport) + "," + kTextColumns}, {Expected(rows)}},
      {{Export("rows", ExportFormat::Htm, rows), "calc_HTML_WebQuery"}, {Expected(rows)}},
      {{Export("rows", ExportFormat::Rtf, rows), "Rich Text Format (StarCalc)"}, {Expected(rows)}},
      {{Export("formulas", ExportFormat::Xls, formulas), ""}, {formulasAsIs}},
      {{Export("formulas", ExportFormat::Txt, formulas), kTxtImport}, {formulasGuarded}},
      {{Export("formulas", ExportFormat::Csv, formulas), kCsvImport}, {formulasGuarded}},
      {{Export("formulas", ExportFormat::Htm, formulas), "calc_HTML_WebQuery"}, {formulasGuarded}},
      {{longWorkbook, "", kAllSheetsAsCsv},
       {Expected({longRows.begin(), longRows.begin() + 3}), Expected({longRows.begin() + 3, longRows.begin() + 6}),
        Expected({longRows.begin() + 6, longRows.end()})}},
      {{Export("empty", ExportFormat::Xls, {}), ""}, {Expected({})}},
  };
  std::vector<Conversion> conversions;
  for (const auto& c : cases) conversions.push_back(c.conversion);
  auto written = ConvertAll(conversions);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conversion.input.filename().string());
    const auto& files = written[c.conversion.input];
    ASSERT_EQ(files.size(), c.shows.size());
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ParseCsv(ReadBytes(files[i])), c.shows[i]) << files[i];
  }
}

}  // namespace
}  // namespace quorvel::test
#endif
