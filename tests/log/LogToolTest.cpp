/*
 * Runs the log tool inside the test process and checks what a caller would see: exit code,
 * standard output and standard error. Most tests fill a log, let it close, optionally harm the
 * file or its settings, and then call the tool, which opens the file for itself. The clock is
 * handed in, so dates and the meaning of today are fixed. Besides the listing, count, export and
 * check commands, the tests hold the tool to leaving the log and its folder unchanged and to
 * leaving no half-made export behind.
 */
#include "tools/LogTool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "LogTestSupport.h"
#include "log/LogLocation.h"
#include "log/LogPassword.h"

namespace quorvel::test {
namespace {

// The members are public because the arrange functions further down reach them through a
// LogToolTest reference, which a test class derived from this one could not do with protected
// members.
class LogToolTest : public ::testing::Test {
 public:
  struct Result {
    int exit;
    std::string out, err;
  };
  // Hands the tool its arguments, data folder, clock and streams directly, so no process is
  // started and both streams can be compared as strings.
  Result Run(std::vector<Text> args) {
    std::ostringstream out, err;
    const int exit = RunLogTool(args, {folder_.AsDataFolder(), clock_.Fn()}, out, err);
    return {exit, out.str(), err.str()};
  }
  // Leaves three rows: ID 1 received on 14 December with a target, ID 2 received on 15 December
  // without one, and ID 3 unfinished, given up after three tries. The log is a local and is gone
  // on return; the clock stays at 09:00 on the 15th.
  void Fill() {
    auto log = ReceiveLog::Open(folder_.AsDataFolder(), kDefaultLogPassword, clock_.Fn());
    clock_.Set({2026, 12, 14, 8, 0, 0});
    const auto older = log->InsertOffer(u"10001", u"小明", u"旧.txt");
    log->SetTarget(older, u"C:\\收\\", u"C:\\收\\旧.txt");
    log->MarkReceived(older);
    clock_.Set({2026, 12, 15, 9, 0, 0});
    log->MarkReceived(log->InsertOffer(u"10001", u"小明", u"新.txt"));
    // The tab in the nick would add a column to the tab-separated listing, so the listing has to
    // show it as a blank.
    const auto pending = log->InsertOffer(u"10002", u"tab\there", u"pending.txt");
    log->RecordFailure(pending, 3, true, u"保存对话框没有打开");
  }
  std::filesystem::path LogFile() const { return folder_.Path() / "ovData.dll"; }

  TempFolder folder_;
  ManualClock clock_;
};

TEST_F(LogToolTest, ListsEveryRowNewestFirstWithItsState) {
  Fill();
  const auto r = Run({u"list"});
  ASSERT_EQ(r.exit, kExitOk) << r.err;
  // Rows 3 and 2 carry the same second, so the date alone would not settle which comes first.
  EXPECT_EQ(r.out,
            "ID\tState\tiDate\tQQ\tNick\tPath\tName\tFile\tTries\tGivenUp\tReason\n"
            "3\t0\t2026-12-15 09:00:00\t10002\ttab here\t\tpending.txt\t\t3\t1\t保存对话框没有打开\n"
            "2\t1\t2026-12-15 09:00:00\t10001\t小明\t\t新.txt\t\t0\t0\t\n"
            "1\t1\t2026-12-14 08:00:00\t10001\t小明\tC:\\收\\\t旧.txt\tC:\\收\\旧.txt\t0\t0\t\n");
}

TEST_F(LogToolTest, CountsTodaysReceivedRows) {
  Fill();
  clock_.Set({2026, 12, 15, 18, 0, 0});
  const auto r = Run({u"count-today"});
  EXPECT_EQ(r.exit, kExitOk) << r.err;
  // Only row 2 counts: row 1 came the day before and row 3 was not received.
  EXPECT_EQ(r.out, "1\n");
}

TEST_F(LogToolTest, ExportsTheReceivedRowsToTheNamedFile) {
  Fill();
  const Text out = folder_.AsDataFolder() + u"导出.csv";
  const auto r = Run({u"export", u"--format", u"csv", u"--out", out});
  ASSERT_EQ(r.exit, kExitOk) << r.err;
  // Row 3 is absent because it is unfinished. Row 2 has no target, so its last column is empty,
  // and the dates use slashes here although the listing uses dashes.
  EXPECT_EQ(ReadBytes(ToFsPath(out)),
            "\xEF\xBB\xBF日期,昵称,文件名,QQ,存放路径\r\n"
            "2026/12/15 09:00:00,小明,新.txt,10001,\r\n"
            "2026/12/14 08:00:00,小明,旧.txt,10001,C:\\收\\\r\n");
}

// The check reads every page and every index of a log that opens; what it
// finds, or a page it cannot read, is damage.
TEST_F(LogToolTest, ChecksTheLogsIntegrity) {
  enum class Harm { None, IndexOutOfStep, DamagedPage };
  struct Case {
    const char* what;
    Harm harm;
    int exit;
  } cases[] = {{"healthy", Harm::None, kExitOk},
               {"an index out of step with its table", Harm::IndexOutOfStep, kExitDamaged},
               {"a damaged page", Harm::DamagedPage, kExitDamaged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a log of its own, since the one before may have left a harmed file in the
    // folder.
    std::filesystem::remove_all(folder_.Path());
    std::filesystem::create_directories(folder_.Path());
    {
      auto log = ReceiveLog::Open(folder_.AsDataFolder(), kDefaultLogPassword, clock_.Fn());
      // The nicks alone take 100 times 300, or 30,000 bytes, which spreads the rows over several
      // pages.
      for (int i = 0; i < 100; ++i) log->InsertOffer(u"10001", Text(300, u'n'), u"file-" + IntToText(i) + u".txt");
    }
    if (c.harm == Harm::IndexOutOfStep) {
      // The index's definition changed behind its entries, as a writer that
      // broke off half-way could leave it.
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open_v2(LogFile().string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
      // The file is encrypted, so the key has to be set before the first statement reads it.
      sqlite3_key(db, kDefaultLogPassword, static_cast<int>(std::strlen(kDefaultLogPassword)));
      // SQLite refuses an UPDATE of sqlite_master unless writable_schema is on. Only the stored
      // definition changes; the index is not rebuilt, so its entries no longer match it.
      const int rc = sqlite3_exec(db,
                                  "PRAGMA writable_schema=ON;"
                                  "UPDATE sqlite_master SET sql='CREATE INDEX RevFileStateDate ON RevFile(iDate,State)'"
                                  " WHERE name='RevFileStateDate';",
                                  nullptr, nullptr, nullptr);
      // Closed before the assertion, which leaves the test on failure and would otherwise leave
      // the connection open.
      sqlite3_close(db);
      ASSERT_EQ(rc, SQLITE_OK);
    } else if (c.harm == Harm::DamagedPage) {
      // A page among the rows, not the first: the log still opens.
      std::string bytes = ReadBytes(LogFile());
      ASSERT_GT(bytes.size(), 8u * 4096u);
      // Changes bytes 17384 to 17447, inside the fifth page of 4096 bytes. The size check above
      // guarantees they exist, and XOR with a nonzero value alters each of them.
      for (std::size_t i = 0; i < 64; ++i) bytes[4 * 4096 + 1000 + i] ^= 0x5A;
      WriteBytes(LogFile(), bytes);
    }
    const auto r = Run({u"check"});
    EXPECT_EQ(r.exit, c.exit) << r.err;
    if (c.harm == Harm::None) {
      EXPECT_EQ(r.out, "ok\n");
      EXPECT_TRUE(r.err.empty()) << r.err;
    } else {
      EXPECT_EQ(r.out.find("ok\n"), std::string::npos) << r.out;
      // Counting line ends proves that a finding is summed up in exactly one line on standard
      // error.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    if (c.harm == Harm::IndexOutOfStep) {
      // The finding itself goes to standard output and has to name the index concerned.
      EXPECT_NE(r.out.find("RevFileStateDate"), std::string::npos) << r.out;
    }
  }
}

TEST_F(LogToolTest, EachFailureHasItsOwnExitCodeAndOneLine) {
  struct Case {
    const char* what;
    std::function<void(LogToolTest&)> arrange;
    std::vector<Text> args;
    int exit;
  } cases[] = {
      {"missing log", [](LogToolTest&) {}, {u"list"}, kExitMissing},
      {"usage", [](LogToolTest& t) { t.Fill(); }, {u"export", u"--format", u"pdf", u"--out", u"x"}, kExitUsage},
      {"wrong password",
       [](LogToolTest& t) {
         // A log under another password (the built-in key would open: the
         // program re-keys such a log to LogPassword).
         ReceiveLog::Open(t.folder_.AsDataFolder(), "abcd", t.clock_.Fn())->InsertOffer(u"1", u"n", u"a.txt");
         WriteBytes(t.folder_.Path() / "Setting.ini", "[SETTING]\r\nLogPassword=wxyz\r\n");
       },
       {u"list"},
       kExitWrongPassword},
      {"damaged",
       [](LogToolTest& t) {
         t.Fill();
         const std::string good = ReadBytes(t.LogFile());
         // Half the file plus 10 bytes ends in the middle of a page, so the file is both too short
         // and left with a partial last page.
         WriteBytes(t.LogFile(), good.substr(0, good.size() / 2 + 10));
       },
       {u"list"},
       kExitDamaged},
      {"export into a missing folder",
       [](LogToolTest& t) { t.Fill(); },
       {u"export", u"--format", u"xls", u"--out", u"/no/such/folder/x.xls"},
       kExitFailed},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_.Path());
    std::filesystem::create_directories(folder_.Path());
    c.arrange(*this);
    const auto r = Run(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_TRUE(r.out.empty());
    // A usage error may take more than one line; the other failures get exactly one.
    if (c.exit != kExitUsage) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The password from Setting.ini must not be echoed in an error message.
    EXPECT_EQ(r.err.find("wxyz"), std::string::npos);
  }
}

TEST_F(LogToolTest, AFailedExportLeavesTheOldFileAndNoTemporaryFile) {
  Fill();
  // The target is a folder: the rename must fail after the data was written.
  std::filesystem::create_directories(folder_.Path() / "out.xls");
  const auto r = Run({u"export", u"--format", u"xls", u"--out", folder_.AsDataFolder() + u"out.xls"});
  EXPECT_EQ(r.exit, kExitFailed);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Comparing the whole listing catches a leftover temporary file under whatever name, and a
  // companion file of the log as well.
  EXPECT_EQ(names, (std::vector<std::string>{"out.xls", "ovData.dll"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "out.xls"));
}

TEST_F(LogToolTest, HelpAndVersionGoToStandardOutputAndSucceed) {
  // Help wins over the rest of the line: the last case asks for it after a format that is a usage
  // error in the test above.
  for (const std::vector<Text>& args : std::vector<std::vector<Text>>{
           {u"--help"}, {u"-h"}, {u"list", u"--help"}, {u"export", u"--format", u"pdf", u"-h"}}) {
    const auto r = Run(args);
    EXPECT_EQ(r.exit, kExitOk);
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(r.out.rfind("usage: quorvel-log", 0), 0u) << r.out;
    // Every exit code is explained.
    for (int code : {kExitOk, kExitUsage, kExitMissing, kExitWrongPassword, kExitDamaged, kExitCannotOpen, kExitFailed})
      EXPECT_NE(r.out.find("\n  " + std::to_string(code) + "  "), std::string::npos) << "exit code " << code;
  }
  const auto version = Run({u"--version"});
  EXPECT_EQ(version.exit, kExitOk);
  EXPECT_EQ(version.out, "quorvel-log 15.07.23\n");
  // A misspelt command prints nothing on standard output, and its error points to the help.
  const auto wrong = Run({u"lsit"});
  EXPECT_EQ(wrong.exit, kExitUsage);
  EXPECT_TRUE(wrong.out.empty());
  EXPECT_NE(wrong.err.find("--help"), std::string::npos) << wrong.err;
}

// The tool reads; the log, and the folder it lies in, are as they were.
TEST_F(LogToolTest, ReadingLeavesTheLogAndItsFolderAsTheyWere) {
  Fill();
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_.Path())) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before two listings are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string bytes = ReadBytes(LogFile());
  const auto before = listing();
  const Text out = folder_.AsDataFolder() + u"x.txt";
  for (const std::vector<Text>& args : std::vector<std::vector<Text>>{
           {u"list"}, {u"count-today"}, {u"check"}, {u"export", u"--format", u"txt", u"--out", out}}) {
    const auto r = Run(args);
    EXPECT_EQ(r.exit, kExitOk) << r.err;
  }
  // The export's own file is the one expected addition, so it goes before the folder is compared.
  std::filesystem::remove(ToFsPath(out));
  EXPECT_EQ(ReadBytes(LogFile()), bytes);
  EXPECT_EQ(listing(), before);

  // Opened as the tool opens it, the log refuses every write.
  auto reader = ReceiveLog::Open(folder_.AsDataFolder(), kDefaultLogPassword, clock_.Fn(), LogOpenMode::ReadOnly);
  ASSERT_TRUE(reader->IsOpen()) << reader->FailureMessage();
  EXPECT_THROW(reader->InsertOffer(u"1", u"n", u"f"), ReceiveLogError);
  EXPECT_THROW(reader->Clear(), ReceiveLogError);
  // The reader is closed first, so that the comparison also covers anything written on closing.
  reader.reset();
  EXPECT_EQ(ReadBytes(LogFile()), bytes);
}

}  // namespace
}  // namespace quorvel::test
