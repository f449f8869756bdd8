/*
 * Converts ANSI code page text to UTF-16 in two calls, the first only measuring. Empty input or a
 * failed measurement gives an empty text.
 */
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

Text FromAnsi(std::string_view ansi) {
  if (ansi.empty()) return Text();
  const int count = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (count <= 0) return Text();
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), count);
  return FromW(wide.data(), wide.size());
}

}  // namespace quorvel::win32
