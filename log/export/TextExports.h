#pragma once
// The four text formats of the export: tab-separated text, CSV, an HTML table
// and an RTF table. Each starts with the title row.
#include <string>
#include <vector>

#include "log/GridColumns.h"

namespace quorvel {

// UTF-8 with a byte-order mark, CR LF line ends, so that Chinese survives on
// a Windows of any code page.
// In these and in the HTML table, a cell that a spreadsheet program would
// take for a formula is written as text (FormulaGuard.h); the RTF table is a
// word-processing document and keeps every cell as it is.
std::string ExportAsText(const std::vector<GridCells>& rows);
std::string ExportAsCsv(const std::vector<GridCells>& rows);
// UTF-8, declared in the page.
std::string ExportAsHtml(const std::vector<GridCells>& rows);
// ASCII; every other character as an RTF Unicode escape.
std::string ExportAsRtf(const std::vector<GridCells>& rows);

}  // namespace quorvel
