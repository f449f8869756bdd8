#include "platform/VisibleText.h"

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

struct Range {
  char32_t first, last;
};

// Zero-width joiner and non-joiner (U+200C, U+200D) are not here: scripts
// and emoji need them, and they move nothing.
constexpr Range kHidden[] = {
    {0x0000, 0x001F},   // C0 controls
    {0x007F, 0x009F},   // DEL and C1 controls
    {0x00AD, 0x00AD},   // soft hyphen
    {0x061C, 0x061C},   // Arabic letter mark
    {0x115F, 0x1160},   // Hangul fillers, which show as nothing
    {0x180E, 0x180E},   // Mongolian vowel separator
    {0x200B, 0x200B},   // zero-width space
    {0x200E, 0x200F},   // left-to-right and right-to-left marks
    {0x2028, 0x2029},   // line and paragraph separators
    {0x202A, 0x202E},   // embeddings and overrides
    {0x2060, 0x206F},   // word joiner, invisible operators, isolates, deprecated format characters
    {0x3164, 0x3164},   // Hangul filler
    {0xD800, 0xDFFF},   // a surrogate without its other half
    {0xFEFF, 0xFEFF},   // zero-width no-break space (byte-order mark)
    {0xFFA0, 0xFFA0},   // halfwidth Hangul filler
    {0xFFF9, 0xFFFB},   // interlinear annotation
    {0xE0000, 0xE007F}, // tag characters
};

// The code point at i and how many units it takes; a surrogate without its
// other half stands for itself.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units) {
  if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
  }
  units = 1;
  return text[i];
}

Text ShownCodePoint(char32_t c) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  Text digits;
  for (; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), kHex[c & 0xF]);
  return u"[U+" + digits + u"]";
}

template <class OnHidden>
Text Rewrite(std::u16string_view text, OnHidden onHidden) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0, units = 0; i < text.size(); i += units) {
    const char32_t c = CodePointAt(text, i, units);
    if (IsHiddenCharacter(c))
      onHidden(out, c);
    else
      out.append(text.substr(i, units));
  }
  return out;
}

}  // namespace

bool IsHiddenCharacter(char32_t c) {
  for (const Range& r : kHidden)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

Text WithHiddenCharactersShown(std::u16string_view text) {
  return Rewrite(text, [](Text& out, char32_t c) { out += ShownCodePoint(c); });
}

Text WithoutHiddenCharacters(std::u16string_view text) {
  return Rewrite(text, [](Text&, char32_t) {});
}

}  // namespace quorvel
