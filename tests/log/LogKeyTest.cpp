// The receive log's key belongs to the user: a new log gets a random key
// wrapped for the user beside it, LogPassword wins when set, an older log is
// re-keyed once with a copy kept, and a copied data folder opens only where
// its key may be unwrapped (the system's data protection simulated).
#include "log/LogKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "LogTestSupport.h"
#include "log/LogLocation.h"
#include "log/LogPassword.h"
#include "platform/sim/SimDataProtection.h"
#include "tools/LogTool.h"

namespace quorvel::test {
namespace {

using sim::SimDataProtection;

class LogKeyTest : public ::testing::Test {
 protected:
  // The program's view of the folder: its settings' password and the user's
  // data protection.
  ReceiveLogKeys Keys(const TempFolder& folder, SimDataProtection& user) {
    return ReceiveLogKeys(folder.AsDataFolder(), [this] { return password_; }, user, clock_.Fn());
  }
  std::filesystem::path LogFile(const TempFolder& folder) const { return folder.Path() / "ovData.dll"; }
  std::filesystem::path KeyFile(const TempFolder& folder) const { return folder.Path() / "ovData.key"; }
  // The files of the folder whose name contains part.
  std::vector<std::string> Files(const TempFolder& folder, const std::string& part) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(part) != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The rows' names, as a log opened with this key holds them; empty when it
  // does not open with it.
  std::vector<Text> NamesWithKey(const TempFolder& folder, const std::string& key) {
    auto log = ReceiveLog::Open(folder.AsDataFolder(), key, clock_.Fn(), LogOpenMode::ReadOnly);
    std::vector<Text> names;
    if (!log->IsOpen()) return names;
    log->ForEachRow(RowScope::All, [&](const ReceiveRow& row) { names.push_back(row.name); });
    return names;
  }
  // The data folder's files, as a user copies them to another PC.
  void CopyFolder(const TempFolder& from, const TempFolder& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from.Path()))
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), to.Path() / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
  }

  TempFolder folder_;
  ManualClock clock_;
  SimDataProtection user_;
  std::optional<std::string> password_;
};

TEST_F(LogKeyTest, ANewLogGetsARandomKeyWrappedForTheUserBesideIt) {
  {
    auto log = Keys(folder_, user_).Open();
    ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
    log->InsertOffer(u"1", u"小明", u"a.txt");
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(KeyFile(folder_)));
  const std::string wrapped = ReadBytes(KeyFile(folder_));
  const auto key = user_.Unprotect(wrapped);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 2 * kLogKeyBytes);
  EXPECT_TRUE(std::all_of(key->begin(), key->end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
  EXPECT_EQ(wrapped.find(*key), std::string::npos) << "the key is kept wrapped, never as it is";
  EXPECT_EQ(NamesWithKey(folder_, *key), std::vector<Text>{u"a.txt"});
  EXPECT_TRUE(NamesWithKey(folder_, kDefaultLogPassword).empty()) << "the built-in key no longer opens it";
  // The next start finds the same key and makes no other.
  auto again = Keys(folder_, user_).Open();
  ASSERT_TRUE(again->IsOpen()) << again->FailureMessage();
  EXPECT_EQ(again->CountRows(RowScope::All), 1);
  EXPECT_EQ(user_.Protected(), 1);
  EXPECT_TRUE(Files(folder_, ".bak").empty());
}

TEST_F(LogKeyTest, ACopyOfTheDataFolderDoesNotOpenForAnotherUserOrOnAnotherPc) {
  Keys(folder_, user_).Open()->InsertOffer(u"1", u"小明", u"a.txt");
  for (const char* elsewhere : {"小王@PC-1", "user@PC-2"}) {
    SCOPED_TRACE(elsewhere);
    TempFolder copy;
    CopyFolder(folder_, copy);
    const std::string before = ReadBytes(LogFile(copy));
    SimDataProtection other;
    other.SetUser(elsewhere);
    for (const LogOpenMode mode : {LogOpenMode::CreateIfMissing, LogOpenMode::ReadOnly}) {
      auto log = Keys(copy, other).Open(mode);
      EXPECT_FALSE(log->IsOpen());
      EXPECT_EQ(log->Failure(), LogFailure::WrongPassword);
      EXPECT_NE(log->FailureMessage().find("ovData.key"), std::string::npos) << log->FailureMessage();
    }
    EXPECT_EQ(ReadBytes(LogFile(copy)), before) << "the file is left as it was";
    EXPECT_EQ(other.Protected(), 0);
  }
}

TEST_F(LogKeyTest, ALogWithTheBuiltInKeyIsReKeyedOnceAndACopyKept) {
  {
    auto old = ReceiveLog::Open(folder_.AsDataFolder(), kDefaultLogPassword, clock_.Fn());
    old->MarkReceived(old->InsertOffer(u"1", u"小明", u"old.txt"));
  }
  clock_.Set({2026, 12, 15, 9, 30, 5, 0, 2});
  {
    auto log = Keys(folder_, user_).Open();
    ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
    EXPECT_EQ(log->ReceivedCount(), 1);
    log->InsertOffer(u"1", u"小明", u"new.txt");
  }
  const auto key = user_.Unprotect(ReadBytes(KeyFile(folder_)));
  ASSERT_TRUE(key);
  EXPECT_EQ(NamesWithKey(folder_, *key), (std::vector<Text>{u"new.txt", u"old.txt"}));
  EXPECT_TRUE(NamesWithKey(folder_, kDefaultLogPassword).empty());
  // The copy is the log as it was, under the key it had.
  ASSERT_EQ(Files(folder_, ".bak"), std::vector<std::string>{"ovData.dll.20261215-093005.bak"});
  TempFolder backup;
  std::filesystem::copy_file(folder_.Path() / "ovData.dll.20261215-093005.bak", LogFile(backup));
  EXPECT_EQ(NamesWithKey(backup, kDefaultLogPassword), std::vector<Text>{u"old.txt"});
  // Once.
  clock_.Set({2026, 12, 16, 9, 0, 0, 0, 3});
  ASSERT_TRUE(Keys(folder_, user_).Open()->IsOpen());
  EXPECT_EQ(Files(folder_, ".bak").size(), 1u);
  EXPECT_EQ(user_.Protected(), 1);
}

TEST_F(LogKeyTest, ReadingNeverReKeysOrWrites) {
  ReceiveLog::Open(folder_.AsDataFolder(), kDefaultLogPassword, clock_.Fn())->InsertOffer(u"1", u"n", u"a.txt");
  const std::string before = ReadBytes(LogFile(folder_));
  auto log = Keys(folder_, user_).Open(LogOpenMode::ReadOnly);
  ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
  EXPECT_EQ(log->CountRows(RowScope::All), 1);
  log.reset();
  EXPECT_EQ(ReadBytes(LogFile(folder_)), before);
  EXPECT_FALSE(std::filesystem::exists(KeyFile(folder_)));
  EXPECT_TRUE(Files(folder_, ".bak").empty());
}

// A re-keying cut short after the key was kept: the log still has the
// built-in key, and gets the kept one at the next start.
TEST_F(LogKeyTest, AReKeyingCutShortIsFinishedWithTheKeptKey) {
  const std::string kept = std::string(2 * kLogKeyBytes, 'a');
  WriteBytes(KeyFile(folder_), *user_.Protect(kept));
  ReceiveLog::Open(folder_.AsDataFolder(), kDefaultLogPassword, clock_.Fn())->InsertOffer(u"1", u"n", u"a.txt");
  ASSERT_TRUE(Keys(folder_, user_).Open()->IsOpen());
  EXPECT_EQ(NamesWithKey(folder_, kept), std::vector<Text>{u"a.txt"});
  EXPECT_EQ(user_.Protected(), 1);  // the one above: no new key
}

// Without the system's data protection the log is still made, with the
// built-in key, and gets a key of its own once the protection works.
TEST_F(LogKeyTest, WithoutDataProtectionTheLogWorksAndIsKeyedLater) {
  user_.Refuse(true);
  auto log = Keys(folder_, user_).Open();
  ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
  log->InsertOffer(u"1", u"n", u"a.txt");
  log.reset();
  EXPECT_FALSE(std::filesystem::exists(KeyFile(folder_)));
  user_.Refuse(false);
  ASSERT_TRUE(Keys(folder_, user_).Open()->IsOpen());
  const auto key = user_.Unprotect(ReadBytes(KeyFile(folder_)));
  ASSERT_TRUE(key);
  EXPECT_EQ(NamesWithKey(folder_, *key), std::vector<Text>{u"a.txt"});
}

TEST_F(LogKeyTest, LogPasswordWinsAndAWrongOneLeavesTheLogAlone) {
  password_ = "wxyz";
  ASSERT_TRUE(Keys(folder_, user_).Open()->IsOpen());
  EXPECT_FALSE(std::filesystem::exists(KeyFile(folder_)));
  auto check = ReceiveLog::Open(folder_.AsDataFolder(), "wxyz", clock_.Fn(), LogOpenMode::ReadOnly);
  EXPECT_TRUE(check->IsOpen()) << check->FailureMessage();
  check.reset();

  const std::string before = ReadBytes(LogFile(folder_));
  password_ = "abcd";
  auto wrong = Keys(folder_, user_).Open();
  EXPECT_FALSE(wrong->IsOpen());
  EXPECT_EQ(wrong->Failure(), LogFailure::WrongPassword);
  EXPECT_EQ(ReadBytes(LogFile(folder_)), before);
  EXPECT_TRUE(Files(folder_, ".bak").empty());
  // Nor does the built-in key stand in for a password that was changed.
  password_ = std::nullopt;
  EXPECT_FALSE(Keys(folder_, user_).Open()->IsOpen());
  EXPECT_EQ(ReadBytes(LogFile(folder_)), before);
}

// How the data folder moves to another PC: LogPassword is set, the program
// started once (the log takes the password; the copy kept goes with the old
// key file), and the folder copied. There it opens with the same setting.
TEST_F(LogKeyTest, AFolderMovesWithLogPasswordSetFirst) {
  {
    auto log = Keys(folder_, user_).Open();
    log->MarkReceived(log->InsertOffer(u"1", u"n", u"a.txt"));
  }
  password_ = "搬家-2026";
  clock_.Set({2026, 12, 15, 10, 0, 0, 0, 2});
  ASSERT_TRUE(Keys(folder_, user_).Open()->IsOpen());
  EXPECT_FALSE(std::filesystem::exists(KeyFile(folder_))) << "the user's key is the log's no longer";
  EXPECT_EQ(Files(folder_, ".bak"),
            (std::vector<std::string>{"ovData.dll.20261215-100000.bak", "ovData.dll.20261215-100000.bak.key"}));

  TempFolder otherPc;
  CopyFolder(folder_, otherPc);
  SimDataProtection there;
  there.SetUser("小王@PC-2");
  auto moved = Keys(otherPc, there).Open();
  ASSERT_TRUE(moved->IsOpen()) << moved->FailureMessage();
  EXPECT_EQ(moved->ReceivedCount(), 1);
}

// The README's way to move a log made by an earlier version (the built-in
// key): LogPassword set by hand, the program started once. The log takes the
// password and the copy kept has the key it had.
TEST_F(LogKeyTest, ALogWithTheBuiltInKeyTakesLogPasswordAndACopyIsKept) {
  struct Case {
    const char* what;
    std::string settings;  // Setting.ini's bytes, as the user saved them
    std::string text;      // LogPassword as the program reads it, in UTF-8
  } cases[] = {
      {"ASCII", "[SETTING]\r\nLogPassword=wxyz\r\n", "wxyz"},
      {"Chinese, UTF-8", "\xEF\xBB\xBF[SETTING]\r\nLogPassword=\xE6\x90\xAC\xE5\xAE\xB6\r\n", "\xE6\x90\xAC\xE5\xAE\xB6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    {
      auto old = ReceiveLog::Open(folder.AsDataFolder(), kDefaultLogPassword, clock_.Fn());
      old->MarkReceived(old->InsertOffer(u"1", u"小明", u"old.txt"));
    }
    WriteBytes(folder.Path() / "Setting.ini", c.settings);
    password_ = c.text;
    clock_.Set({2026, 12, 15, 10, 0, 0, 0, 2});
    auto log = Keys(folder, user_).Open();
    ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
    EXPECT_EQ(log->ReceivedCount(), 1);
    log.reset();
    EXPECT_EQ(NamesWithKey(folder, c.text), std::vector<Text>{u"old.txt"});
    EXPECT_TRUE(NamesWithKey(folder, kDefaultLogPassword).empty());
    EXPECT_FALSE(std::filesystem::exists(KeyFile(folder))) << "the password is the log's key";
    ASSERT_EQ(Files(folder, ".bak"), std::vector<std::string>{"ovData.dll.20261215-100000.bak"});
    TempFolder backup;
    std::filesystem::copy_file(folder.Path() / "ovData.dll.20261215-100000.bak", LogFile(backup));
    EXPECT_EQ(NamesWithKey(backup, kDefaultLogPassword), std::vector<Text>{u"old.txt"});
    // It moves: the folder copied to another PC opens there with the same setting.
    TempFolder otherPc;
    CopyFolder(folder, otherPc);
    SimDataProtection there;
    there.SetUser("小王@PC-2");
    auto moved = Keys(otherPc, there).Open();
    ASSERT_TRUE(moved->IsOpen()) << moved->FailureMessage();
    EXPECT_EQ(moved->ReceivedCount(), 1);
  }
}

// Earlier versions took a non-ASCII LogPassword as the bytes the settings
// file held (which a save in another encoding changes), and missed it in a
// UTF-16 file (the built-in key). Such a log opens and takes the password as
// text.
TEST_F(LogKeyTest, ALogKeyedByTheEarlierReadingOfLogPasswordTakesTheText) {
  struct Case {
    const char* what;
    std::string settings;  // Setting.ini's bytes
    std::string text;      // LogPassword as the settings file's encoding reads it, in UTF-8
  } cases[] = {
      {"Chinese in the ANSI code page 936", "[SETTING]\r\nLogPassword=\xC3\xDC\xC2\xEB\r\n", "\xE5\xAF\x86\xE7\xA0\x81"},
      {"UTF-16", std::string("\xFF\xFE[\0S\0E\0T\0T\0I\0N\0G\0]\0\r\0\n\0L\0o\0g\0P\0a\0s\0s\0w\0o\0r\0d\0=\0w\0x\0y\0z\0", 46),
       "wxyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteBytes(folder.Path() / "Setting.ini", c.settings);
    const std::string earlier = ReadLogPassword(folder.AsDataFolder());
    ASSERT_NE(earlier, c.text);
    ReceiveLog::Open(folder.AsDataFolder(), earlier, clock_.Fn())->InsertOffer(u"1", u"n", u"a.txt");
    password_ = c.text;
    ASSERT_TRUE(Keys(folder, user_).Open()->IsOpen());
    EXPECT_EQ(NamesWithKey(folder, c.text), std::vector<Text>{u"a.txt"});
    EXPECT_TRUE(NamesWithKey(folder, earlier).empty());
    EXPECT_EQ(Files(folder, ".bak").size(), 1u);
  }
}

// A log the user chose to set aside keeps its key beside it; the fresh log
// gets a key of its own.
TEST_F(LogKeyTest, ALogSetAsideKeepsItsKeyAndTheFreshOneGetsItsOwn) {
  Keys(folder_, user_).Open()->InsertOffer(u"1", u"n", u"a.txt");
  const std::string oldWrapped = ReadBytes(KeyFile(folder_));
  SimDataProtection other;
  other.SetUser("小王@PC-2");
  ReceiveLogKeys keys = Keys(folder_, other);
  auto log = keys.Open();
  ASSERT_FALSE(log->IsOpen());
  ASSERT_TRUE(keys.SetAsideAndOpenFresh(*log, u"ovData.dll.20261215-093000.old")) << log->FailureMessage();
  EXPECT_EQ(log->CountRows(RowScope::All), 0);
  EXPECT_EQ(ReadBytes(folder_.Path() / "ovData.dll.20261215-093000.old.key"), oldWrapped);
  const auto fresh = other.Unprotect(ReadBytes(KeyFile(folder_)));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(NamesWithKey(folder_, *fresh), std::vector<Text>{});
  EXPECT_TRUE(user_.Unprotect(oldWrapped));
}

// quorvel-log unwraps the key as the program does, for the same user only.
TEST_F(LogKeyTest, TheLogToolUnwrapsTheKeyForTheSameUserOnly) {
  {
    auto log = Keys(folder_, user_).Open();
    log->MarkReceived(log->InsertOffer(u"1", u"n", u"a.txt"));
  }
  SimDataProtection other;
  other.SetUser("小王@PC-2");
  for (SimDataProtection* who : {&user_, &other}) {
    std::ostringstream out, err;
    const LogToolEnvironment env{folder_.AsDataFolder(), clock_.Fn(), who, nullptr};
    const int exit = RunLogTool({u"count-today"}, env, out, err);
    if (who == &user_) {
      EXPECT_EQ(exit, kExitOk) << err.str();
      EXPECT_EQ(out.str(), "1\n");
    } else {
      EXPECT_EQ(exit, kExitWrongPassword);
      EXPECT_NE(err.str().find("ovData.key"), std::string::npos) << err.str();
    }
  }
}

}  // namespace
}  // namespace quorvel::test
