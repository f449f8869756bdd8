#pragma once
// The four text formats of the export: tab-separated text, CSV, an HTML table
// and an RTF table. Each starts with the title row.
#include <string>
#include <vector>

#include "log/GridColumns.h"

namespace qv {

// UTF-8 with a byte-order mark, CR LF line ends, so that Chinese survives on
// a Windows of any code page.
std::string ExportAsText(const std::vector<GridCells>& rows);
std::string ExportAsCsv(const std::vector<GridCells>& rows);
// UTF-8, declared in the page.
std::string ExportAsHtml(const std::vector<GridCells>& rows);
// ASCII; every other character as an RTF Unicode escape.
std::string ExportAsRtf(const std::vector<GridCells>& rows);

}  // namespace qv
