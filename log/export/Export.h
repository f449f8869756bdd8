#pragma once
// Exporting the record grid's rows to a file in one of the five formats.
#include <string>
#include <vector>

#include "log/GridColumns.h"
#include "log/export/ExportFormat.h"

namespace quorvel {

class ReceiveLog;

std::string ExportBytes(ExportFormat format, const std::vector<GridCells>& rows);
// Writes the file whole or not at all; std::runtime_error on failure.
void ExportRows(ExportFormat format, const std::vector<GridCells>& rows, const Text& fileName);
// Every received row, newest first, as the grid shows them.
std::vector<GridCells> ReceivedGridRows(ReceiveLog& log);

}  // namespace quorvel
