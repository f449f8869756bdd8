/*
 * Converts between UTF-8 bytes and UTF-16 text and supplies the small text operations used
 * elsewhere, such as number formatting, ASCII case folding, trimming and substring search. The
 * functions share no state and return new values, so calls need no order. Both converters put
 * U+FFFD in place of a sequence they cannot decode and carry on instead of failing.
 */
#include "platform/TextUtil.h"

namespace quorvel {

Text Utf8ToText(std::string_view s) {
  Text out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    // A stray continuation byte, or a lead byte whose tail runs past the end, keeps these
    // defaults: one U+FFFD, one byte consumed.
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      len = 4;
    }
    // Cutting len at the first byte that is not a continuation makes decoding resume there: E4 41
    // 42 gives U+FFFD, then "AB".
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        cp = 0xFFFD;
        len = k;
        break;
      }
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // U+1F600 leaves 0xF600 here, giving the pair D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

std::string TextToUtf8(std::u16string_view t) {
  std::string out;
  // One unit needs at most three bytes, and a surrogate pair four for two units, so the buffer
  // never regrows.
  out.reserve(t.size() * 3);
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::uint32_t cp = t[i];
    if (IsHighSurrogate(t[i]) && i + 1 < t.size() && IsLowSurrogate(t[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // An unpaired surrogate has no valid UTF-8 form.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

Text IntToText(std::int64_t value) {
  const std::string s = std::to_string(value);
  return Text(s.begin(), s.end());
}

Text TwoDigitText(int value) {
  Text text = IntToText(value);
  // 7 becomes "07"; negative values and those from 10 up stay as they are.
  if (value >= 0 && value < 10) text.insert(text.begin(), u'0');
  return text;
}

// Only a to z change, so "ä" and "Ä" stay different; FoldPathCase is the one for paths.
static char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

Text UpperCaseAscii(std::u16string_view text) {
  Text out(text);
  for (auto& c : out) c = UpperAscii(c);
  return out;
}

Text TrimText(std::u16string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] <= u' ') ++b;
  while (e > b && text[e - 1] <= u' ') --e;
  return Text(text.substr(b, e - b));
}

bool ContainsText(std::u16string_view haystack, std::u16string_view needle) {
  // An empty needle is found in any text.
  return haystack.find(needle) != std::u16string_view::npos;
}

Text ExtractFileName(std::u16string_view path) {
  const auto pos = path.find_last_of(u"\\/");
  // A path ending in a separator gives an empty name.
  return Text(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

}  // namespace quorvel
