// The receive log's password is read as every setting is, through the
// settings file's encoding, so the same text gives the same key whatever the
// file's bytes, and a save of the settings in another encoding keeps it.
#include <gtest/gtest.h>

#include "core/settings/LogPasswordSetting.h"
#include "form_fixture.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel {
namespace {

using sim::SimCodePage;
using sim::SimPlatform;

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(LogPasswordOf, TheSameTextWhateverTheFilesEncoding) {
  const std::string zhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三 in UTF-8
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> password;
  } cases[] = {
      {"ANSI code page 936", "[SETTING]\r\nLogPassword=\xD5\xC5\xC8\xFDpw\r\n", zhangSan + "pw"},
      {"UTF-8 behind a byte-order mark", "\xEF\xBB\xBF[SETTING]\r\nLogPassword=" + zhangSan + "pw\r\n", zhangSan + "pw"},
      {"UTF-16 LE", Utf16(u"[SETTING]\r\nLogPassword=张三pw\r\n", false), zhangSan + "pw"},
      {"UTF-16 BE", Utf16(u"[SETTING]\r\nLogPassword=张三pw\r\n", true), zhangSan + "pw"},
      {"letter case and blanks", "[setting]\r\nlogpassword =  wxyz \r\n", "wxyz"},
      {"missing", "[SETTING]\r\nckEnd=1\r\n", std::nullopt},
      {"blank", "[SETTING]\r\nLogPassword= \r\n", std::nullopt},
      {"in another section", "[OTHER]\r\nLogPassword=wxyz\r\n", std::nullopt},
  };
  SimCodePage chinese(SimCodePage::Kind::Chinese936);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogPasswordOf(chinese, c.bytes), c.password);
  }
}

// The settings file was written as UTF-8 by hand; the program saves it in
// the ANSI code page, where every text of it has a form. The password's bytes
// change, its text and so the log's key do not.
TEST(LogPasswordOf, ASaveOfTheSettingsNeverChangesIt) {
  SimPlatform s;
  s.codePage.SetKind(SimCodePage::Kind::Chinese936);
  test::PrepareMachine(s);
  s.files.AddFile(test::kSettingsPath, "\xEF\xBB\xBF[SETTING]\r\nckEnd=1\r\nLogPassword=\xE5\xBC\xA0\xE4\xB8\x89pw\r\n");
  const auto before = ReadLogPasswordSetting(s.files, s.codePage, test::kDataFolder);
  test::FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  ASSERT_TRUE(run.CloseAnsweringNo());
  const std::string saved = test::FileBytes(s, test::kSettingsPath);
  ASSERT_NE(saved.find("LogPassword=\xD5\xC5\xC8\xFDpw"), std::string::npos) << "saved in the ANSI code page";
  EXPECT_EQ(ReadLogPasswordSetting(s.files, s.codePage, test::kDataFolder), before);
  EXPECT_EQ(before, std::optional<std::string>("\xE5\xBC\xA0\xE4\xB8\x89pw"));
}

}  // namespace
}  // namespace quorvel
