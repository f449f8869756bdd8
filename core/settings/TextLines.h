#pragma once
// Texts as lines, the way the window's memos and the settings files hold them.
#include <vector>

#include "platform/Types.h"

namespace quorvel {

// Lines end at CR LF, LF or CR; a line end at the very end adds no empty line.
std::vector<Text> SplitLines(const Text& text);

// The lines with separator between them (nothing after the last).
Text JoinLines(const std::vector<Text>& lines, const Text& separator = u"\r\n");

}  // namespace quorvel
