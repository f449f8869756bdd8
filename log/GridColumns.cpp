#include "log/GridColumns.h"

#include "log/LogTime.h"
#include "platform/TextUtil.h"

namespace qv {

GridCells GridCellsOf(const ReceiveRow& row) { return {GridDateText(row.iDate), row.Nick, row.Name, row.QQ, row.Path}; }

UnfinishedCells UnfinishedCellsOf(const ReceiveRow& row) {
  // A row without tries has not failed yet: its save or its transfer is
  // under way, or the program ended before it was done.
  const Text state = row.GivenUp ? u"已放弃" : row.Tries > 0 ? u"等待重试" : u"未完成";
  Text reason = row.Reason;
  if (row.Tries > 0) reason += u"（已尝试" + IntToText(row.Tries) + u"次）";
  return {GridDateText(row.iDate), row.Nick, row.Name, row.QQ, state, reason};
}

}  // namespace qv
