#include "log/GridColumns.h"

#include "log/LogTime.h"

namespace qv {

GridCells GridCellsOf(const ReceiveRow& row) { return {GridDateText(row.iDate), row.Nick, row.Name, row.QQ, row.Path}; }

}  // namespace qv
