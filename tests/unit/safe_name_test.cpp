// Names chosen by a sender, made into one plain name that no dialog or file
// system reads as a path, a device, the parent folder or a shell link.
#include <gtest/gtest.h>

#include "core/naming/SafeName.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

Text Repeat(const Text& unit, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(SafeOfferedName, KeepsOrdinaryNamesAndPinsHostileOnesInsideTheFolder) {
  const std::vector<std::pair<Text, Text>> cases = {
      // Ordinary names stay as offered.
      {u"a.txt", u"a.txt"},
      {u"报价 2015(1).doc", u"报价 2015(1).doc"},
      {u"archive.tar.gz", u"archive.tar.gz"},
      {u"photos.2015", u"photos.2015"},
      {u"README", u"README"},
      {u"Makefile", u"Makefile"},
      {u"图片\U0001F600.jpg", u"图片\U0001F600.jpg"},
      {u"CONSOLE.txt", u"CONSOLE.txt"},
      {u"COM10", u"COM10"},
      {u"a.b.c", u"a.b.c"},
      // Paths, streams and wildcards.
      {u"..\\..\\escape.txt", u"_.._escape.txt"},
      {u"C:\\Windows\\x", u"C__Windows_x"},
      {u"a\\..\\..\\b.txt", u"a_.._.._b.txt"},
      {u"../../etc/passwd", u"_.._etc_passwd"},
      {u"\\\\server\\share\\x", u"__server_share_x"},
      {u"a.txt:stream", u"a.txt_stream"},
      {u"x:y.txt", u"x_y.txt"},
      {u"*.exe", u"_.exe"},
      // A leading dot run is read as the folder itself or its parent.
      {u"..report.txt", u"report.txt"},
      {u".bashrc", u"bashrc"},
      {u" .. x.txt", u"x.txt"},
      // Dots alone, trailing dots and blanks.
      {u"..", u"_"},
      {u".", u"_"},
      {u" . ", u"_"},
      {u"", u"_"},
      {u"a.txt. . ", u"a.txt"},
      {u"\u3000a.txt\u00A0", u"a.txt"},
      // Control characters, unpaired surrogates, direction overrides.
      {u"tab\there.txt", u"tab_here.txt"},
      {u"bell\x07.txt", u"bell_.txt"},
      {u"del\x7F.txt", u"del_.txt"},
      {u"c1\u0085.txt", u"c1_.txt"},
      {Text(u"x") + char16_t(0xD800) + u".txt", u"x_.txt"},
      {u"invoice\u202Etxt.exe", u"invoice_txt.exe"},
      // Devices, with or without an extension.
      {u"CON", u"_CON"},
      {u"AUX", u"_AUX"},
      {u"nul.txt", u"_nul.txt"},
      {u"COM1", u"_COM1"},
      {u"COM0", u"_COM0"},
      {u"lpt0.log", u"_lpt0.log"},
      {u"LPT9.tar.gz", u"_LPT9.tar.gz"},
      {u"COM\u00B9", u"_COM\u00B9"},
      {u"lpt\u00B3.txt", u"_lpt\u00B3.txt"},
      {u"CON .txt", u"_CON .txt"},
      {u"conin$", u"_conin$"},
      {u"CLOCK$.txt", u"_CLOCK$.txt"},
      // Extensions the shell acts on.
      {u"x.lnk", u"x.lnk.download"},
      {u"a.LOCAL", u"a.LOCAL.download"},
      {u"y.url", u"y.url.download"},
      {u"z.scf", u"z.scf.download"},
      {u"docs.library-ms", u"docs.library-ms.download"},
      {u"s.searchConnector-ms", u"s.searchConnector-ms.download"},
      {u"look.theme", u"look.theme.download"},
      {u"look.THEMEPACK", u"look.THEMEPACK.download"},
      {u"look.desktopthemepack", u"look.desktopthemepack.download"},
      {u"wifi.settingcontent-ms", u"wifi.settingcontent-ms.download"},
      {u"themes.txt", u"themes.txt"},
      {u"f.{20D04FE0-3AEA-1069-A2D8-08002B30309D}", u"f.{20D04FE0-3AEA-1069-A2D8-08002B30309D}.download"},
      // Length: shortened inside the base, the extension kept.
      {Repeat(u"a", 300) + u".txt", Repeat(u"a", 251) + u".txt"},
      {Repeat(u"a", 300), Repeat(u"a", 255)},
      {Repeat(u"\U0001F600", 200) + u".txt", Repeat(u"\U0001F600", 125) + u".txt"},  // no half pair
      {u"x." + Repeat(u"e", 300), u"x." + Repeat(u"e", 253)},  // no room for the base: cut whole
  };
  for (const auto& [offered, safe] : cases) {
    const Text got = SafeOfferedName(offered);
    EXPECT_EQ(got, safe) << TextToUtf8(offered);
    EXPECT_LE(got.size(), kMaxNameUnits) << TextToUtf8(offered);
    EXPECT_EQ(SafeOfferedName(got), got) << "settled: " << TextToUtf8(offered);
  }
}

TEST(CleanNick, LosesTheNineCharactersAndCannotNameAFolderOutside) {
  const std::vector<std::pair<Text, Text>> cases = {
      {u"张三", u"张三"},      {u"a/b:c?", u"abc"},    {u"..", u"_"},     {u"aux", u"_aux"},
      {u"张三. ", u"张三"},    {u"..小明", u"小明"},   {u"", u""},        {u"???", u""},
      {u" ", u"_"},            {u"\x01tab\tname", u"_tab_name"},          {u"COM\u00B2", u"_COM\u00B2"},
  };
  for (const auto& [nick, clean] : cases) EXPECT_EQ(CleanNick(nick), clean) << TextToUtf8(nick);
}

TEST(FitName, CutsInsideTheBaseAndNeverLeavesADotAtTheEnd) {
  const std::vector<std::tuple<Text, std::size_t, Text>> cases = {
      {u"abcdef.txt", 10, u"abcdef.txt"},
      {u"abcdef.txt", 8, u"abcd.txt"},
      {u"abc. def", 4, u"abc"},
      {u"ab.cdefgh", 3, u"ab"},
      {u"a\U0001F600b", 2, u"a"},
  };
  for (const auto& [name, units, fitted] : cases) EXPECT_EQ(FitName(name, units), fitted) << TextToUtf8(name);
}

}  // namespace
}  // namespace quorvel
