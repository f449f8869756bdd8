#include "log/GridColumns.h"

#include "log/LogTime.h"
#include "platform/TextUtil.h"
#include "platform/VisibleText.h"

namespace quorvel {

namespace {

// Nicks, names and the folders made from them come from senders: shown with
// their control and bidirectional characters made visible, never as such a
// text would render ("a\u202Efdp.exe" reading as "aexe.pdf").
Text Shown(const Text& sent) { return WithHiddenCharactersShown(sent); }

}  // namespace

GridCells GridCellsOf(const ReceiveRow& row) {
  return {GridDateText(row.date), Shown(row.nick), Shown(row.name), Shown(row.qq), Shown(row.path)};
}

UnfinishedCells UnfinishedCellsOf(const ReceiveRow& row) {
  // A row without tries has not failed yet: its save or its transfer is
  // under way, or the program ended before it was done.
  const Text state = row.givenUp ? u"已放弃" : row.tries > 0 ? u"等待重试" : u"未完成";
  Text reason = row.reason;
  if (row.tries > 0) reason += u"（已尝试" + IntToText(row.tries) + u"次）";
  return {GridDateText(row.date), Shown(row.nick), Shown(row.name), Shown(row.qq), state, reason};
}

}  // namespace quorvel
