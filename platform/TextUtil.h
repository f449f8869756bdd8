#pragma once
// Conversions and comparisons of UTF-16 text.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

// The two halves of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Invalid sequences become U+FFFD.
Text Utf8ToText(std::string_view utf8);
std::string TextToUtf8(std::u16string_view text);

Text IntToText(std::int64_t value);
// At least two digits, as dates and times show a month or a minute: "07", "12".
Text TwoDigitText(int value);
// Case-insensitive for ASCII letters only, as file and executable names compare
// on Windows for the names the program meets.
bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b);
Text UpperCaseAscii(std::u16string_view text);
// Removes leading and trailing blanks and control characters (code units <= 32).
Text TrimText(std::u16string_view text);
bool ContainsText(std::u16string_view haystack, std::u16string_view needle);
// File name part of a Windows path (after the last backslash or slash).
Text ExtractFileName(std::u16string_view path);

}  // namespace quorvel
