/*
 * Judges a cell by its first character alone: "=1+1" becomes "'=1+1", while "a=1" and an empty
 * cell stay unchanged.
 */
#include "log/export/FormulaGuard.h"

namespace quorvel {

bool StartsLikeFormula(const Text& cell) {
  if (cell.empty()) return false;
  switch (cell.front()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
      return true;
    default:
      return false;
  }
}

Text AsSpreadsheetText(const Text& cell) { return StartsLikeFormula(cell) ? u"'" + cell : cell; }

}  // namespace quorvel
