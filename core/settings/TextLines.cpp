/*
 * Cuts text into lines at mixed line ends, and joins lines with a separator.
 */
#include "core/settings/TextLines.h"

namespace quorvel {

std::vector<Text> SplitLines(const Text& text) {
  std::vector<Text> lines;
  Text line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      line.push_back(c);
      continue;
    }
    lines.push_back(std::move(line));
    // A moved-from string has unspecified contents, so it is emptied before reuse.
    line.clear();
    // "a\r\nb" gives two lines; "a\n\rb" gives three, the middle one empty.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

Text JoinLines(const std::vector<Text>& lines, const Text& separator) {
  Text out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

}  // namespace quorvel
