// How a name a sender chose is shown (the record page, its exports) and typed
// back (the replies): what would render as something else is made visible,
// or left out.
#include <gtest/gtest.h>

#include "platform/TextUtil.h"
#include "platform/VisibleText.h"

namespace quorvel {
namespace {

// Runs one table of names through two functions: WithHiddenCharactersShown, which writes a hidden
// character as a mark such as [U+202E], and WithoutHiddenCharacters, which drops it. A case holds
// the name as sent and both expected results, which are equal to it where nothing is hidden.
struct Case {
  const char* what;
  Text sent;
  Text shown;
  Text typed;
};

// Characters are judged as whole code points, not UTF-16 units: the pair for U+E0041 gives one
// mark with five digits, and an emoji's pair passes untouched, while half a pair on its own is
// marked as [U+D800].
TEST(VisibleText, HiddenCharactersAreShownAsMarksOrLeftOut) {
  // The name with a zero gives its length, 3, because a Text built from the bare literal would end
  // at the zero.
  const Case cases[] = {
      {"an ordinary name", u"报告 2024.docx", u"报告 2024.docx", u"报告 2024.docx"},
      {"right-to-left override", u"a\u202Efdp.exe", u"a[U+202E]fdp.exe", u"afdp.exe"},
      {"every embedding and override", u"\u202A\u202B\u202C\u202D", u"[U+202A][U+202B][U+202C][U+202D]", u""},
      {"isolates", u"x\u2066y\u2067z\u2068w\u2069", u"x[U+2066]y[U+2067]z[U+2068]w[U+2069]", u"xyzw"},
      {"marks", u"\u200E\u200F\u061C", u"[U+200E][U+200F][U+061C]", u""},
      {"line breaks and tabs", u"a\r\nb\tc", u"a[U+000D][U+000A]b[U+0009]c", u"abc"},
      {"a zero", Text(u"a\0b", 3), u"a[U+0000]b", u"ab"},
      {"DEL and C1", u"a\u007F\u0085\u009Fb", u"a[U+007F][U+0085][U+009F]b", u"ab"},
      {"line and paragraph separators", u"a\u2028b\u2029", u"a[U+2028]b[U+2029]", u"ab"},
      {"zero-width space, word joiner, byte-order mark", u"\u200Bx\u2060\uFEFF", u"[U+200B]x[U+2060][U+FEFF]",
       u"x"},
      {"soft hyphen and fillers", u"a\u00ADb\u3164\u115F", u"a[U+00AD]b[U+3164][U+115F]", u"ab"},
      {"tag characters", u"a\U000E0041\U000E007F", u"a[U+E0041][U+E007F]", u"a"},
      {"a lone surrogate", Text(1, char16_t(0xD800)) + u"x", u"[U+D800]x", u"x"},
      {"joiners, which scripts and emoji need, stay", u"\U0001F468\u200D\U0001F469 \u200C",
       u"\U0001F468\u200D\U0001F469 \u200C", u"\U0001F468\u200D\U0001F469 \u200C"},
      {"a pair outside the basic plane stays", u"\U0001F600.jpg", u"\U0001F600.jpg", u"\U0001F600.jpg"},
      {"the mark's own text is plain text", u"[U+202E]", u"[U+202E]", u"[U+202E]"},
      {"empty", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Names the case in the failures of both checks below.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WithHiddenCharactersShown(c.sent), c.shown) << TextToUtf8(WithHiddenCharactersShown(c.sent));
    EXPECT_EQ(WithoutHiddenCharacters(c.sent), c.typed);
  }
}

}  // namespace
}  // namespace quorvel
