// The ANSI code page as the settings files are written in it: a text goes out
// only when every character has an exact form there.
#include <gtest/gtest.h>

#include "platform/win32/Win32CodePage.h"
#include "platform/win32/WinApi.h"

namespace {

TEST(Win32CodePageTest, RoundTripsWhatTheCodePageHolds) {
  quorvel::win32::Win32CodePage codePage;
  const quorvel::Text ascii = u"EdtCkFileTime=2";
  const auto bytes = codePage.ToAnsi(ascii);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, "EdtCkFileTime=2");
  EXPECT_EQ(codePage.FromAnsi(*bytes), ascii);

  if (::GetACP() == 936) {
    const quorvel::Text chinese = u"储存目录=D:\\文件";
    const auto gbk = codePage.ToAnsi(chinese);
    ASSERT_TRUE(gbk.has_value());
    EXPECT_EQ(gbk->size(), 16u);  // two bytes per Chinese character
    EXPECT_EQ(codePage.FromAnsi(*gbk), chinese);
  }
}

TEST(Win32CodePageTest, RefusesACharacterWithoutExactForm) {
  quorvel::win32::Win32CodePage codePage;
  // A Thai letter exists in neither the Chinese nor the Western code page; a
  // best-fit or default character would silently change the text.
  const auto bytes = codePage.ToAnsi(u"a\u0E01b");
  if (::GetACP() == CP_UTF8)
    EXPECT_TRUE(bytes.has_value());
  else
    EXPECT_FALSE(bytes.has_value());
}

}  // namespace
