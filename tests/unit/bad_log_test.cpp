// A receive log that does not open at start: the program still starts and
// receives, the settings file stays as it was however the program ends, the
// log file is not touched, the user hears of it once, in Chinese, and the
// remedy they choose brings the log back without editing a file by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "form_fixture.h"
#include "log/LogOpenFailure.h"
#include "log/ReceiveLog.h"
#include "tests/support/TempFolder.h"

namespace quorvel {
namespace {

using namespace quorvel::test;

constexpr char kPassword[] = "abcd";

enum class BadLog { Damaged, Foreign, WrongPassword, Locked };
enum class Ending { CloseQuestion, Logoff };

const char* Name(BadLog bad) {
  switch (bad) {
    case BadLog::Damaged: return "damaged";
    case BadLog::Foreign: return "foreign";
    case BadLog::WrongPassword: return "wrong password";
    case BadLog::Locked: return "locked";
  }
  return "";
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : sql);
}

// Another program's hold on the log: a connection that keeps the file locked
// for as long as it lives.
class LogLocker {
 public:
  explicit LogLocker(const std::filesystem::path& file) {
    sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db_, kPassword, static_cast<int>(sizeof kPassword - 1));
    Exec(db_, "PRAGMA locking_mode=EXCLUSIVE");
    Exec(db_, "BEGIN EXCLUSIVE");
  }
  ~LogLocker() { sqlite3_close(db_); }
  LogLocker(const LogLocker&) = delete;
  LogLocker& operator=(const LogLocker&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

// A data folder on disk for the log; the settings live on the simulated disk.
class LogFolder {
 public:
  Text Data() const { return folder_.AsDataFolder(); }
  std::filesystem::path LogFile() const { return folder_.Path() / "ovData.dll"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  test::TempFolder folder_;
};

// A log as the program leaves it, with one received row.
void WriteGoodLog(const LogFolder& folder) {
  auto log = ReceiveLog::Open(folder.Data(), kPassword, [] { return LocalTime{2026, 12, 14, 10, 0, 0, 0, 1}; });
  ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
  log->MarkReceived(log->InsertOffer(u"12345678", u"张三", u"a.txt"));
}

// Makes the folder's log bad; a Locked log stays locked while the result lives.
std::unique_ptr<LogLocker> MakeBad(const LogFolder& folder, BadLog bad) {
  switch (bad) {
    case BadLog::Damaged: {
      // As the trial found it: its first page no longer decrypts.
      std::string bytes = ReadBytes(folder.LogFile());
      for (std::size_t i = 200; i < 400; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
      WriteBytes(folder.LogFile(), bytes);
      return nullptr;
    }
    case BadLog::Foreign: {
      // Another program's database under the log's name.
      std::filesystem::remove(folder.LogFile());
      sqlite3* db = nullptr;
      sqlite3_open(folder.LogFile().string().c_str(), &db);
      Exec(db, "CREATE TABLE Contacts(Name TEXT); INSERT INTO Contacts VALUES('x')");
      sqlite3_close(db);
      return nullptr;
    }
    case BadLog::WrongPassword: {
      std::filesystem::remove(folder.LogFile());
      auto other = ReceiveLog::Open(folder.Data(), "wxyz", [] { return LocalTime{}; });
      other->InsertOffer(u"1", u"n", u"f");
      return nullptr;
    }
    case BadLog::Locked:
      return std::make_unique<LogLocker>(folder.LogFile());
  }
  return nullptr;
}

// One start of the program whose log lives in folder, opened as the program
// opens it.
struct Start {
  Start(sim::SimPlatform& s, const LogFolder& folder) : run(s), folder_(folder) {
    run.openLog = [this] {
      log = ReceiveLog::Open(folder_.Data(), kPassword, [] { return LocalTime{2026, 12, 15, 9, 0, 0, 0, 2}; });
      return OpenFailureOf(*log, folder_.Data() + u"ovData.dll");
    };
    run.reopenLog = [this](const std::optional<Text>& aside) {
      if (aside)
        log->SetAsideAndOpenFresh(folder_.Data(), kPassword, *aside);
      else
        log->OpenAgain(folder_.Data(), kPassword);
      return OpenFailureOf(*log, folder_.Data() + u"ovData.dll");
    };
  }
  FormRun run;
  std::shared_ptr<ReceiveLog> log;

 private:
  const LogFolder& folder_;
};

// A user's settings as the program wrote them on its last normal close: its
// own save folder and file template, receiving switched on at start.
std::string WriteUserSettings(sim::SimPlatform& s, const LogFolder& folder) {
  {
    Start first(s, folder);
    EXPECT_TRUE(first.run.Model().SetUp());
    first.run.Model().UserSetChecked(u"ckAutoStart", true);
    EXPECT_TRUE(first.run.CloseAnsweringNo());
  }
  std::string ini = FileBytes(s, kSettingsPath);
  const auto set = [&ini](const std::string& key, const std::string& value) {
    const auto at = ini.find("\r\n" + key + "=") + 2;
    ini.replace(at, ini.find("\r\n", at) - at, key + "=" + value);
  };
  set("GlobalPath", "D:\\收件\\");
  set("GlobalFile", "<QQ>-<文件名>");
  s.files.AddFile(kSettingsPath, ini);
  s.notices.Clear();
  return ini;
}

TEST(BadLog, NeverCostsTheSettingsAndLeavesTheFileAsItWas) {
  for (const BadLog bad : {BadLog::Damaged, BadLog::Foreign, BadLog::WrongPassword, BadLog::Locked}) {
    for (const Ending ending : {Ending::CloseQuestion, Ending::Logoff}) {
      SCOPED_TRACE(std::string(Name(bad)) + (ending == Ending::Logoff ? ", logoff" : ", close question"));
      sim::SimPlatform s;
      PrepareMachine(s);
      LogFolder folder;
      WriteGoodLog(folder);
      const std::string settings = WriteUserSettings(s, folder);
      const auto locker = MakeBad(folder, bad);
      const std::string logBytes = ReadBytes(folder.LogFile());
      const auto names = folder.Names();

      Start start(s, folder);
      FormRun& run = start.run;
      EXPECT_TRUE(run.Model().SetUp());
      EXPECT_FALSE(run.Model().LogOpen());
      // Everything after the log is set up, and receiving starts as the settings say.
      EXPECT_EQ(run.Control(u"GlobalPath").text, u"D:\\收件\\");
      EXPECT_EQ(run.Control(u"GlobalFile").text, u"<QQ>-<文件名>");
      EXPECT_TRUE(run.Model().Receiving());
      EXPECT_EQ(run.shared.runConfiguration.Get()->saveName, u"<QQ>-<文件名>");
      EXPECT_TRUE(s.notices.Shown().empty()) << "nothing is shown before the window is up";

      // The notice, declined.
      s.notices.QueueAnswer(bad == BadLog::Locked ? win::IDCANCEL : win::IDNO);
      run.Model().ReceiveLogNotice();
      run.Model().ReceiveLogNotice();
      ASSERT_EQ(s.notices.Shown().size(), 1u) << "told once";
      const auto notice = s.notices.Shown()[0];
      EXPECT_EQ(notice.caption, u"提示");
      EXPECT_EQ(notice.owner, kAppWindow);
      EXPECT_EQ(notice.flags, (bad == BadLog::Locked ? win::MB_RETRYCANCEL : win::MB_YESNO) | win::MB_ICONWARNING);
      EXPECT_TRUE(ContainsText(notice.text, u"接收记录文件")) << TextToUtf8(notice.text);
      EXPECT_TRUE(ContainsText(notice.text, folder.Data() + u"ovData.dll"));
      EXPECT_TRUE(ContainsText(notice.text, u"设置也不会被改动"));

      if (ending == Ending::Logoff) {
        EXPECT_TRUE(run.Model().QueryEndSession());
        run.Model().EndSession(true);
      } else {
        run.Model().ToggleReceiving();
        EXPECT_TRUE(run.CloseAnsweringNo());
      }
      EXPECT_EQ(FileBytes(s, kSettingsPath), settings);
      start.log.reset();
      EXPECT_EQ(ReadBytes(folder.LogFile()), logBytes);
      EXPECT_EQ(folder.Names(), names) << "nothing renamed, created or removed beside the log";
    }
  }
}

TEST(BadLog, NothingTheStartDidNotReadIsWrittenBack) {
  sim::SimPlatform s;
  PrepareMachine(s);
  LogFolder folder;
  const std::string settings = WriteUserSettings(s, folder);
  s.files.DenyReads(kSettingsPath);
  Start start(s, folder);
  EXPECT_FALSE(start.run.Model().SetUp());
  s.files.AllowReads(kSettingsPath);
  // The file can be read by the time the program ends; still nothing of the
  // defaults the window showed goes into it.
  EXPECT_TRUE(start.run.CloseAnsweringNo());
  EXPECT_TRUE(start.run.Model().QueryEndSession());
  EXPECT_EQ(FileBytes(s, kSettingsPath), settings);
}

TEST(BadLog, AnUnreadableLogIsKeptAsideAndAFreshOneTakesItsPlace) {
  for (const BadLog bad : {BadLog::Damaged, BadLog::Foreign, BadLog::WrongPassword}) {
    SCOPED_TRACE(Name(bad));
    sim::SimPlatform s;
    PrepareMachine(s);
    LogFolder folder;
    WriteGoodLog(folder);
    MakeBad(folder, bad);
    const std::string old = ReadBytes(folder.LogFile());

    Start start(s, folder);
    ASSERT_TRUE(start.run.Model().SetUp());
    const std::int32_t beforeAnswer = start.log->InsertOffer(u"1", u"n", u"during the question");
    EXPECT_EQ(beforeAnswer, 0) << "no rows while the log is closed";
    s.notices.QueueAnswer(win::IDYES);
    start.run.Model().ReceiveLogNotice();

    ASSERT_EQ(s.notices.Shown().size(), 1u);
    // 2026-12-15 09:00:00 is the simulated clock's start.
    const Text aside = u"ovData.dll.20261215-090000.old";
    EXPECT_TRUE(ContainsText(s.notices.Shown()[0].text, u"“" + aside + u"”")) << TextToUtf8(s.notices.Shown()[0].text);
    EXPECT_TRUE(start.run.Model().LogOpen());
    EXPECT_EQ(ReadBytes(std::filesystem::path(TextToUtf8(folder.Data() + aside))), old) << "kept unchanged";
    EXPECT_EQ(start.log->InsertOffer(u"1", u"n", u"f"), 1) << "a fresh log records again";
  }
}

TEST(BadLog, ALockedLogIsAskedAgainWhileHeldAndOpensOnRetryOnceFree) {
  sim::SimPlatform s;
  PrepareMachine(s);
  LogFolder folder;
  WriteGoodLog(folder);
  auto locker = MakeBad(folder, BadLog::Locked);
  {
    Start held(s, folder);
    ASSERT_TRUE(held.run.Model().SetUp());
    s.notices.QueueAnswer(win::IDRETRY);
    s.notices.QueueAnswer(win::IDCANCEL);
    held.run.Model().ReceiveLogNotice();
    EXPECT_EQ(s.notices.Shown().size(), 2u) << "still held: asked again";
    EXPECT_FALSE(held.run.Model().LogOpen());
  }
  s.notices.Clear();
  Start freed(s, folder);
  ASSERT_TRUE(freed.run.Model().SetUp());
  locker.reset();
  s.notices.QueueAnswer(win::IDRETRY);
  freed.run.Model().ReceiveLogNotice();
  EXPECT_EQ(s.notices.Shown().size(), 1u);
  ASSERT_TRUE(freed.run.Model().LogOpen());
  EXPECT_EQ(freed.log->ReceivedCount(), 1) << "the same log, with its rows";
  EXPECT_FALSE(std::filesystem::exists(folder.LogFile().string() + ".20261215-090000.old"));
}

}  // namespace
}  // namespace quorvel
