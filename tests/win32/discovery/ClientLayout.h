#pragma once
// Where the stand-in client lays out an element that has no rectangle of its
// own: one row per element in tree order, indented by depth, in client
// coordinates (its windows have no frame).
#include "platform/Types.h"

namespace quorvel::test {

inline quorvel::Point ClientRowPoint(int row, int depth) { return {8 + 16 * depth, 8 + 26 * row}; }

}  // namespace quorvel::test
