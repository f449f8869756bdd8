/*
 * Checks where the log's password comes from: settings text first, a fixed default when that text
 * gives none, and the same rule applied through a data folder. The last test ties the password to
 * real encryption by pointing an ordinary SQLite shell at a log that was just written.
 */
#include "log/LogPassword.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "LogTestSupport.h"
#include "log/ReceiveLog.h"

namespace quorvel::test {
namespace {

TEST(LogPasswordTest, ComesFromTheSettingsFileOrTheDefault) {
  struct Case {
    const char* ini;
    const char* expected;
  } cases[] = {
      {"[SETTING]\r\nLogPassword=wxyz\r\n", "wxyz"},
      {"\xEF\xBB\xBF[setting]\nlogpassword = wxyz \n", "wxyz"},    // BOM, letter case, blanks
      {"[SETTING]\r\nGlobalPath=C:\\in\\\r\n", kDefaultLogPassword},  // key missing
      {"[SETTING]\r\nLogPassword=\r\n", kDefaultLogPassword},         // blank would mean unencrypted
      {"[OTHER]\r\nLogPassword=wxyz\r\n[SETTING]\r\n", kDefaultLogPassword},
      {"", kDefaultLogPassword},
  };
  for (const auto& c : cases) EXPECT_EQ(LogPasswordFromSettings(c.ini), c.expected) << c.ini;
}

TEST(LogPasswordTest, TheDefaultIsFourLowercaseLetters) {
  const std::string password = kDefaultLogPassword;
  ASSERT_EQ(password.size(), 4u);
  for (char c : password) EXPECT_TRUE(c >= 'a' && c <= 'z');
}

TEST(LogPasswordTest, IsReadFromTheDataFolder) {
  TempFolder folder;
  EXPECT_EQ(ReadLogPassword(folder.AsDataFolder()), kDefaultLogPassword);
  // The default returned above must not be remembered: once the file exists, the same folder has
  // to give its value.
  WriteBytes(folder.Path() / "Setting.ini", "[SETTING]\r\nLogPassword=qrst\r\n");
  EXPECT_EQ(ReadLogPassword(folder.AsDataFolder()), "qrst");
}

#ifndef _WIN32
TEST(LogPasswordTest, AStockSqliteCannotReadTheLog) {
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) QV_SKIP_WITHOUT("the sqlite3 command-line shell");
  TempFolder folder;
  ManualClock clock;
  // The log is a temporary, gone at the end of this statement, before the shell opens the file.
  ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn())->InsertOffer(u"1", u"secret-nick", u"f");
  const auto out = folder.Path() / "cli.txt";
  // The shell's error text goes into the same file as its output, where the message is looked for.
  const std::string command = "sqlite3 '" + (folder.Path() / "ovData.dll").string() +
                              "' 'SELECT * FROM RevFile' > '" + out.string() + "' 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ReadBytes(out).find("file is not a database"), std::string::npos) << ReadBytes(out);
  // The nick is plain ASCII, so an unencrypted UTF-8 database would show it byte for byte.
  EXPECT_EQ(ReadBytes(folder.Path() / "ovData.dll").find("secret-nick"), std::string::npos);
}
#endif

}  // namespace
}  // namespace quorvel::test
