/*
 * Renders the grid's rows as one in-memory string for each format. An exporter hands EachRow a
 * lambda, which gets the titles first and then the data rows, so an empty table still yields its
 * title row. The lambda runs each cell through the escape function of its format and appends to a
 * string local to the call. Where AsSpreadsheetText applies, it comes before escaping, so it
 * judges the value itself and not added quotes or entities.
 */
#include "log/export/TextExports.h"

#include <string_view>

#include "log/export/FormulaGuard.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

GridCells TitleCells() {
  GridCells titles;
  for (std::size_t c = 0; c < kGridColumnCount; ++c) titles[c] = kGridTitles[c];
  return titles;
}

// The flag passed to write is true for the title row alone; HTML and RTF style by it, the other
// two ignore it.
template <typename WriteRow>
void EachRow(const std::vector<GridCells>& rows, WriteRow write) {
  write(TitleCells(), true);
  for (const auto& row : rows) write(row, false);
}

// A tab or a line break inside a value would start a new cell or row.
std::string TextCell(const Text& value) {
  std::string cell = TextToUtf8(AsSpreadsheetText(value));
  // Working on bytes cannot damage a Chinese character: the bytes of a multi-byte UTF-8 sequence
  // are all 0x80 or above. CR LF becomes two spaces.
  for (char& c : cell) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return cell;
}

// Quotes a cell only when it holds a comma, quote or line break, and doubles inner quotes: a"b,c
// becomes "a""b,c". Line breaks stay, unlike in TextCell.
std::string CsvCell(const Text& value) {
  const std::string cell = TextToUtf8(AsSpreadsheetText(value));
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string HtmlEscape(const Text& value) {
  std::string out;
  // A spreadsheet program that opens the page takes table cells as typed in.
  for (char c : TextToUtf8(AsSpreadsheetText(value))) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RtfEscape(const Text& value) {
  std::string out;
  for (char16_t c : value) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += ' ';
    } else {
      // \uN takes a signed 16-bit number; "?" is the fallback older readers show.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + '?';
    }
  }
  return out;
}

}  // namespace

std::string ExportAsText(const std::vector<GridCells>& rows) {
  std::string out = kBom;
  EachRow(rows, [&](const GridCells& cells, bool) {
    for (std::size_t c = 0; c < kGridColumnCount; ++c) {
      if (c) out += '\t';
      out += TextCell(cells[c]);
    }
    out += "\r\n";
  });
  return out;
}

std::string ExportAsCsv(const std::vector<GridCells>& rows) {
  std::string out = kBom;
  EachRow(rows, [&](const GridCells& cells, bool) {
    for (std::size_t c = 0; c < kGridColumnCount; ++c) {
      if (c) out += ',';
      out += CsvCell(cells[c]);
    }
    out += "\r\n";
  });
  return out;
}

std::string ExportAsHtml(const std::vector<GridCells>& rows) {
  std::string out =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      "<title>接收记录</title>\r\n</head>\r\n<body>\r\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n";
  EachRow(rows, [&](const GridCells& cells, bool title) {
    out += "<tr>";
    for (std::size_t c = 0; c < kGridColumnCount; ++c) {
      out += title ? "<th>" : "<td>";
      out += HtmlEscape(cells[c]);
      out += title ? "</th>" : "</td>";
    }
    out += "</tr>\r\n";
  });
  out += "</table>\r\n</body>\r\n</html>\r\n";
  return out;
}

std::string ExportAsRtf(const std::vector<GridCells>& rows) {
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n";
  std::string rowStart = "\\trowd\\trgaph70";
  int right = 0;
  for (auto width : kGridColumnWidths) {
    // \cellx takes a cell's right edge, not its width, hence the running sum: widths 100 and 60
    // give 1500 and 2400.
    right += width * 15;  // twips per pixel at 96 dpi
    rowStart += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + std::to_string(right);
  }
  EachRow(rows, [&](const GridCells& cells, bool title) {
    out += rowStart;
    out += "\\pard\\intbl\\f0\\fs18 ";
    for (std::size_t c = 0; c < kGridColumnCount; ++c) {
      // The braces form a group, so bold ends with the title cell.
      if (title) out += "{\\b ";
      out += RtfEscape(cells[c]);
      if (title) out += '}';
      out += "\\cell ";
    }
    out += "\\row\r\n";
  });
  // The brace closes the group opened by {\rtf1.
  out += "\\pard\\par}\r\n";
  return out;
}

}  // namespace quorvel
