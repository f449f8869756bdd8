#pragma once
// A binary Excel 97-2003 workbook (BIFF8 in an OLE2 compound file).
#include <cstddef>
#include <string>
#include <vector>

#include "log/GridColumns.h"

namespace quorvel {

// A BIFF8 sheet holds 65536 rows: the title row and 65535 data rows. Longer
// tables go on to further sheets, each starting with the title row again.
inline constexpr std::size_t kXlsRowsPerSheet = 65535;

std::string ExportAsXls(const std::vector<GridCells>& rows, std::size_t rowsPerSheet = kXlsRowsPerSheet);

}  // namespace quorvel
