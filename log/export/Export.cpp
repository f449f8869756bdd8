/*
 * Turns received log rows into grid cells, and grid cells into the bytes of the chosen format,
 * which then replace the target file.
 */
#include "log/export/Export.h"

#include "log/ReceiveLog.h"
#include "log/export/AtomicFile.h"
#include "log/export/TextExports.h"
#include "log/export/XlsExport.h"

namespace quorvel {

std::string ExportBytes(ExportFormat format, const std::vector<GridCells>& rows) {
  switch (format) {
    case ExportFormat::Xls: return ExportAsXls(rows);
    case ExportFormat::Txt: return ExportAsText(rows);
    case ExportFormat::Csv: return ExportAsCsv(rows);
    case ExportFormat::Htm: return ExportAsHtml(rows);
    case ExportFormat::Rtf: return ExportAsRtf(rows);
  }
  return {};
}

void ExportRows(ExportFormat format, const std::vector<GridCells>& rows, const Text& fileName) {
  // The whole content is built in memory first, so an exporter that throws leaves the file
  // untouched.
  WriteFileAtomically(fileName, ExportBytes(format, rows));
}

std::vector<GridCells> ReceivedGridRows(ReceiveLog& log) {
  std::vector<GridCells> rows;
  // Only a size hint: the vector still grows if rows arrive before the read ends.
  rows.reserve(static_cast<std::size_t>(log.ReceivedCount()));
  log.ForEachRow(RowScope::Received, [&](const ReceiveRow& row) { rows.push_back(GridCellsOf(row)); });
  return rows;
}

}  // namespace quorvel
