#pragma once
// Cells of the exports come from senders (nicks, file names). A spreadsheet
// program that opens a csv or txt file, or the HTML table, takes a cell
// beginning with "=", "+", "-" or "@" as a formula, and some drop a leading
// tab or carriage return first and then do the same; such a cell gets an
// apostrophe in front, so that it is shown as the text it is.
#include "platform/Types.h"

namespace quorvel {

bool StartsLikeFormula(const Text& cell);
// The cell unchanged, or with an apostrophe in front when it starts like a formula.
Text AsSpreadsheetText(const Text& cell);

}  // namespace quorvel
