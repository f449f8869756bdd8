#pragma once
// Text (UTF-16) to and from the wide strings of the W functions. On Windows
// wchar_t is UTF-16 too, so the conversion is a reinterpretation, no copy.
#include "platform/win32/WinApi.h"

#include <string>
#include <string_view>

#include "platform/Types.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

namespace quorvel::win32 {

inline const wchar_t* W(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
// Null for an absent text, as the W functions take "any".
inline const wchar_t* WOrNull(const Text* text) { return text ? W(*text) : nullptr; }

inline Text FromW(const wchar_t* chars, std::size_t count) {
  return Text(reinterpret_cast<const char16_t*>(chars), count);
}
// Up to the first zero.
inline Text FromW(const wchar_t* chars) {
  return chars ? FromW(chars, std::wstring_view(chars).size()) : Text();
}

// Text in the ANSI code page (GetRoleTextA and friends).
Text FromAnsi(std::string_view ansi);

}  // namespace quorvel::win32
