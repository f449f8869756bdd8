/*
 * Converts between the program's Text and bytes in the system's ANSI code page. Each direction
 * asks the system twice, first for the size and then for the converted characters. Empty input
 * returns early, because the system treats a zero length as an error.
 */
#include "platform/win32/Win32CodePage.h"

#include "platform/win32/WinApi.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

std::optional<std::string> Win32CodePage::ToAnsi(const Text& text) {
  if (text.empty()) return std::string();
  // UTF-8 as the ANSI code page represents every character, and refuses both
  // the flag and the used-default report.
  const bool utf8 = ::GetACP() == CP_UTF8;
  // Without best fit, a character the code page lacks sets usedDefault instead of quietly becoming
  // a look-alike letter, and the result is then nullopt.
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int size = ::WideCharToMultiByte(CP_ACP, flags, W(text), length, nullptr, 0, nullptr, usedDefaultOut);
  if (size <= 0 || usedDefault) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, W(text), length, bytes.data(), size, nullptr, usedDefaultOut);
  if (usedDefault) return std::nullopt;
  return bytes;
}

Text Win32CodePage::FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return Text();
  const int length = static_cast<int>(bytes.size());
  const int size = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  // A failed conversion gives the same empty Text as empty input.
  if (size <= 0) return Text();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), size);
  return FromW(wide.data(), wide.size());
}

}  // namespace quorvel::win32
