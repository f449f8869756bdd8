/*
 * Exercises the receive log on real encrypted files in a private folder for each test: row states,
 * counts, paging, reopening, failure reports and setting a log aside. The log takes its time from
 * a clock the test sets, so stamps and the meaning of today are fixed. Where the log's own view is
 * not enough, helpers open the file straight through SQLite with the password, to look at it or to
 * change it as another program would. A log should be let go before its main file is judged alone,
 * since recent rows may still lie in the write-ahead file beside it.
 */
#include "log/ReceiveLog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>
#include <tuple>
#include <vector>

#include "LogTestSupport.h"
#include "log/LogLocation.h"

namespace quorvel::test {
namespace {

class ReceiveLogTest : public ::testing::Test {
 protected:
  // Each call opens the same file anew, so a test can reopen its log or try another password on
  // it.
  std::unique_ptr<ReceiveLog> OpenLog(const std::string& password = kTestPassword) {
    return ReceiveLog::Open(folder_.AsDataFolder(), password, clock_.Fn());
  }
  std::filesystem::path LogFile() const { return folder_.Path() / "ovData.dll"; }
  // A received row stamped at the given time.
  std::int32_t Received(ReceiveLog& log, LocalTime stamp, const Text& name = u"a.txt") {
    // The clock stays at this time afterwards, so a test that depends on the present moment has to
    // set it again.
    clock_.Set(stamp);
    const auto id = log.InsertOffer(u"12345", u"nick", name);
    log.MarkReceived(id);
    return id;
  }

  TempFolder folder_;
  // The log's clock function points at this object. As a member of the fixture it outlives the
  // logs that the test bodies hold in local variables.
  ManualClock clock_;
};

// Reads the table list past the log class, on a read-only connection so that looking creates
// nothing. With a key that does not fit, the statement is not prepared, stepping a null statement
// does not give a row, and the list comes back empty.
std::vector<std::string> TableNames(const std::filesystem::path& file, const std::string& password) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_key(db, password.data(), static_cast<int>(password.size()));
  std::vector<std::string> names;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return names;
}

TEST_F(ReceiveLogTest, FreshFolderCreatesTheFileWithItsTablesAndNoRows) {
  auto log = OpenLog();
  ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
  EXPECT_TRUE(std::filesystem::is_regular_file(LogFile()));
  EXPECT_EQ(log->ReceivedCount(), 0);
  EXPECT_EQ(log->CountToday(), 0);
  EXPECT_TRUE(log->ReadReceivedRows(0, 50).empty());
  log.reset();
  // The tables come sorted by name. SQLite would add a sqlite_sequence table for AUTOINCREMENT;
  // its absence means that an emptied RevFile numbers its rows from 1 again, which several tests
  // below rely on.
  EXPECT_EQ(TableNames(LogFile(), kTestPassword), (std::vector<std::string>{"OvConfig", "RevFile", "RevFileReceived", "RevFileTry"}));
}

// Runs SQL on the log file as a program that knows only the RevFile table would.
void RunOnFile(const std::filesystem::path& file, const std::string& password, const char* sql) {
  sqlite3* db = nullptr;
  // A failed assertion in a helper leaves only the helper; the calling test goes on.
  ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_key(db, password.data(), static_cast<int>(password.size()));
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  // The message stays null when the SQL succeeds, and freeing null does nothing.
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST_F(ReceiveLogTest, FailedTriesAreKeptBesideTheRowAndShownWithTheUnfinishedRows) {
  auto log = OpenLog();
  clock_.Set({2026, 12, 15, 9, 0, 0});
  const auto given = log->InsertOffer(u"1", u"n", u"AUX");
  const auto retry = log->InsertOffer(u"1", u"n", u"b.txt");
  const auto done = log->InsertOffer(u"1", u"n", u"c.txt");
  log->RecordFailure(given, 1, false, u"对话框中没有该文件的文件名框");
  // The second failure replaces the first: the row shows three tries and this reason, not a sum or
  // a list of both.
  log->RecordFailure(given, 3, true, u"保存对话框没有打开");
  log->RecordFailure(retry, 1, false, u"传输失败");
  log->RecordFailure(done, 1, false, u"传输失败");
  log->MarkReceived(done);

  EXPECT_EQ(log->CountRows(RowScope::Unfinished), 2);
  EXPECT_EQ(log->CountRows(RowScope::Received), 1);
  const auto rows = log->ReadRows(RowScope::Unfinished, 0, 10);
  ASSERT_EQ(rows.size(), 2u);
  // The newest row comes first, so b.txt with ID 2 stands before AUX with ID 1.
  EXPECT_EQ(rows[0].name, u"b.txt");
  EXPECT_EQ(std::tie(rows[0].tries, rows[0].givenUp, rows[0].reason), std::make_tuple(1, false, Text(u"传输失败")));
  EXPECT_EQ(std::tie(rows[1].tries, rows[1].givenUp, rows[1].reason),
            std::make_tuple(3, true, Text(u"保存对话框没有打开")));
  EXPECT_EQ(log->ReadReceivedRows(0, 10).at(0).tries, 1);  // received on its second try

  log->Clear();
  const auto fresh = log->InsertOffer(u"1", u"n", u"AUX");
  // The new row takes over the ID of a row that had failed. A try record that survived the
  // clearing would therefore show its old reason here.
  EXPECT_EQ(fresh, given);
  EXPECT_EQ(log->ReadRows(RowScope::Unfinished, 0, 10).at(0).reason, u"");
}

// A note (a file that could not be marked, a reply not sent) adds to the
// row's reason and leaves its tries, its state and the RevFile row alone.
TEST_F(ReceiveLogTest, NotesAddToTheReasonAndKeepTheTries) {
  auto log = OpenLog();
  const auto tried = log->InsertOffer(u"1", u"n", u"a.txt");
  const auto first = log->InsertOffer(u"1", u"n", u"b.txt");
  log->RecordFailure(tried, 2, false, u"传输失败");
  log->MarkReceived(tried);
  log->MarkReceived(first);
  log->AddNote(tried, u"未能标记为来自互联网的文件（错误50）");
  // This row has no failure on record, so the note has to be kept without making up a try: its
  // count stays 0.
  log->AddNote(first, u"未能标记为来自互联网的文件（错误50）");
  log->AddNote(first, u"回复未能发送到聊天窗口");
  // A note for an unknown ID is dropped; the count at the end shows that it added no row.
  log->AddNote(9999, u"no such row");
  const auto rows = log->ReadReceivedRows(0, 10);
  ASSERT_EQ(rows.size(), 2u);
  // Newest first, so index 0 is the row that was never tried in vain. Its two notes are joined by
  // a full-width semicolon in the order they were added.
  EXPECT_EQ(std::tie(rows[0].state, rows[0].tries, rows[0].givenUp, rows[0].reason),
            std::make_tuple(1, 0, false, Text(u"未能标记为来自互联网的文件（错误50）；回复未能发送到聊天窗口")));
  // Here the note follows the failure's own reason, and the two tries are unchanged.
  EXPECT_EQ(std::tie(rows[1].state, rows[1].tries, rows[1].givenUp, rows[1].reason),
            std::make_tuple(1, 2, false, Text(u"传输失败；未能标记为来自互联网的文件（错误50）")));
  EXPECT_EQ(log->CountRows(RowScope::All), 2);
}

// A program that knows only RevFile opens the log as it always did, and its
// own changes never pin an old reason on a new row.
TEST_F(ReceiveLogTest, ALogWithTriesStaysALogForProgramsThatKnowOnlyRevFile) {
  {
    auto log = OpenLog();
    clock_.Set({2026, 12, 15, 9, 0, 0});
    log->RecordFailure(log->InsertOffer(u"1", u"n", u"a.txt"), 3, true, u"传输失败");
  }
  // With the table emptied, the inserted row gets ID 1 again, the ID of the row that had been
  // given up. Matching tries by ID alone would give the new file the old reason.
  RunOnFile(LogFile(), kTestPassword,
            "DELETE FROM RevFile; INSERT INTO RevFile(State,iDate,QQ,Nick,Path,Name,File) "
            "VALUES(0,'2026-12-16 10:00:00','1','n','','b.txt','')");
  auto log = OpenLog();
  const auto rows = log->ReadRows(RowScope::All, 0, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].name, u"b.txt");
  EXPECT_EQ(rows[0].reason, u"");
  EXPECT_FALSE(rows[0].givenUp);
}

TEST_F(ReceiveLogTest, AnOlderLogWithoutTriesIsReadAsItIs) {
  {
    auto log = OpenLog();
    log->InsertOffer(u"1", u"n", u"a.txt");
  }
  // Dropping both side tables leaves the file as a log written before they existed.
  RunOnFile(LogFile(), kTestPassword, "DROP TABLE RevFileTry");
  RunOnFile(LogFile(), kTestPassword, "DROP TABLE RevFileReceived");
  auto reader = ReceiveLog::Open(folder_.AsDataFolder(), kTestPassword, clock_.Fn(), LogOpenMode::ExistingOnly);
  ASSERT_TRUE(reader->IsOpen()) << reader->FailureMessage();
  EXPECT_EQ(reader->ReadRows(RowScope::All, 0, 10).size(), 1u);
  // Opening and reading in this mode must not add the tables that are absent.
  EXPECT_EQ(TableNames(LogFile(), kTestPassword), (std::vector<std::string>{"OvConfig", "RevFile"}));
}

TEST_F(ReceiveLogTest, ReopeningKeepsRowsAndCounts) {
  {
    auto log = OpenLog();
    Received(*log, {2026, 12, 15, 9, 0, 0});
    log->InsertOffer(u"12345", u"nick", u"pending.txt");
  }
  // An hour after the received row's stamp, so that the row lies between midnight and now; the
  // pending row counts in neither figure.
  clock_.Set({2026, 12, 15, 10, 0, 0});
  auto log = OpenLog();
  ASSERT_TRUE(log->IsOpen());
  EXPECT_EQ(log->ReceivedCount(), 1);
  EXPECT_EQ(log->CountToday(), 1);
  EXPECT_EQ(log->ReadRowsBefore(RowScope::All, 1000, 10).size(), 2u);
}

TEST_F(ReceiveLogTest, RowMovesFromOfferToTargetToReceived) {
  auto log = OpenLog();
  clock_.Set({2026, 1, 2, 3, 4, 5});
  const auto id = log->InsertOffer(u"10001", u"小明", u"报告.docx");
  ASSERT_EQ(id, 1);
  auto rows = log->ReadRowsBefore(RowScope::All, 1000, 10);
  ASSERT_EQ(rows.size(), 1u);
  // Until a target is set, Path and File are empty, and the state is 0 until the file is received.
  // The stamp is padded with zeros, which makes its text sort in time order.
  EXPECT_EQ(rows[0], (ReceiveRow{1, 0, u"2026-01-02 03:04:05", u"10001", u"小明", u"", u"报告.docx", u""}));

  log->SetTarget(id, u"D:\\收件\\", u"D:\\收件\\小明-报告.docx");
  log->MarkReceived(id);
  rows = log->ReadReceivedRows(0, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (ReceiveRow{1, 1, u"2026-01-02 03:04:05", u"10001", u"小明", u"D:\\收件\\", u"报告.docx",
                                 u"D:\\收件\\小明-报告.docx"}));
}

TEST_F(ReceiveLogTest, NamesWithQuotesAndSemicolonsAreStoredAndFoundExactly) {
  auto log = OpenLog();
  // Each name would break or change a statement that was built by pasting text together; the
  // fourth would empty the table.
  const Text names[] = {u"it's.txt", u"say \"hi\".txt", u"a;b.txt", u"x'); DELETE FROM RevFile; --.txt",
                        u"back\\slash.txt"};
  for (const auto& name : names) {
    const auto id = log->InsertOffer(u"12345", u"o'brien", name);
    log->SetTarget(id, u"C:\\in\\", u"C:\\in\\" + name);
  }
  for (const auto& name : names) {
    const auto found = log->FindEarlierTarget(u"12345", name);
    EXPECT_EQ(found.file, u"C:\\in\\" + name) << TextToUtf8(name);
  }
  const auto rows = log->ReadRowsBefore(RowScope::All, 1000, 10);
  // All five rows are still there, so no name was run as SQL.
  ASSERT_EQ(rows.size(), std::size(names));
  EXPECT_EQ(rows.back().nick, u"o'brien");
  EXPECT_EQ(rows.front().name, names[std::size(names) - 1]);
}

TEST_F(ReceiveLogTest, FindUnfinishedTargetsListsTheChatsUnreceivedRowsWithATargetNewestFirst) {
  auto log = OpenLog();
  EXPECT_TRUE(log->FindUnfinishedTargets(u"12345", u"张三", u"a.zip", 5).empty());
  const auto older = log->InsertOffer(u"12345", u"张三", u"a.zip");
  log->SetTarget(older, u"C:\\r\\", u"C:\\r\\a.zip");
  const auto received = log->InsertOffer(u"12345", u"张三", u"a.zip");
  log->SetTarget(received, u"C:\\r\\", u"C:\\r\\a(1).zip");
  log->MarkReceived(received);
  const auto newer = log->InsertOffer(u"12345", u"张三", u"a.zip");
  log->SetTarget(newer, u"C:\\r\\", u"C:\\r\\a(2).zip");
  log->InsertOffer(u"12345", u"张三", u"a.zip");  // no target yet
  log->SetTarget(log->InsertOffer(u"12345", u"李四", u"a.zip"), u"C:\\r\\", u"C:\\r\\a(3).zip");  // another chat
  // The rows have IDs 1 to 5. ID 2 is received, 4 has no target and 5 belongs to another nick,
  // which leaves 3 and then 1. The same client number with a different nick is a different chat.
  EXPECT_EQ(log->FindUnfinishedTargets(u"12345", u"张三", u"a.zip", 5),
            (std::vector<EarlierTarget>{{newer, u"C:\\r\\a(2).zip"}, {older, u"C:\\r\\a.zip"}}));
  EXPECT_EQ(log->FindUnfinishedTargets(u"12345", u"张三", u"a.zip", 1).size(), 1u);
}

TEST_F(ReceiveLogTest, FindEarlierTargetTakesTheNewestRowWithAFile) {
  auto log = OpenLog();
  EXPECT_EQ(log->FindEarlierTarget(u"12345", u"a.zip"), EarlierTarget{});

  const auto first = log->InsertOffer(u"12345", u"n", u"a.zip");
  log->SetTarget(first, u"C:\\r\\", u"C:\\r\\a.zip");
  const auto second = log->InsertOffer(u"12345", u"n", u"a.zip");
  log->SetTarget(second, u"C:\\r\\", u"C:\\r\\a(1).zip");
  log->InsertOffer(u"12345", u"n", u"a.zip");  // newest, but its File is still empty
  log->InsertOffer(u"99999", u"n", u"a.zip");  // another client
  log->SetTarget(log->InsertOffer(u"12345", u"n", u"A.zip"), u"C:\\r\\", u"C:\\r\\A.zip");  // case differs

  // Row 2 wins: row 3 is newer but has no file yet, row 4 is another client's, and row 5 differs
  // in letter case, which counts as another name.
  EXPECT_EQ(log->FindEarlierTarget(u"12345", u"a.zip"), (EarlierTarget{second, u"C:\\r\\a(1).zip"}));
  // This client's only row has no file, so the result is the same as for no row at all.
  EXPECT_EQ(log->FindEarlierTarget(u"99999", u"a.zip"), EarlierTarget{});
}

TEST_F(ReceiveLogTest, TodaysCountTakesReceivedRowsFromMidnightToNow) {
  auto log = OpenLog();
  struct Case {
    LocalTime stamp;
    bool received;
    bool counted;
  } cases[] = {
      {{2026, 12, 14, 23, 59, 59}, true, false},  // yesterday's last second
      {{2026, 12, 15, 0, 0, 0}, true, true},      // today's first second
      {{2026, 12, 15, 9, 0, 0}, true, true},
      {{2026, 12, 15, 9, 30, 0}, true, true},     // exactly now
      {{2026, 12, 15, 9, 30, 1}, true, false},    // after now: the clock was set back
      {{2026, 12, 15, 8, 0, 0}, false, false},    // not received
  };
  int expected = 0;
  for (const auto& c : cases) {
    // The offer and its receipt happen at the same set time, so the row's date and the moment of
    // receipt agree here.
    clock_.Set(c.stamp);
    const auto id = log->InsertOffer(u"1", u"n", u"f");
    if (c.received) log->MarkReceived(id);
    expected += c.counted;
  }
  // The last case left the clock at 08:00, when only the midnight row would count. At 09:30 the
  // rows of 00:00, 09:00 and 09:30 do, which makes three.
  clock_.Set({2026, 12, 15, 9, 30, 0});
  EXPECT_EQ(log->CountToday(), expected);
  // Five of the six rows were marked; the total pays no attention to dates, not even to the one
  // after now.
  EXPECT_EQ(log->ReceivedCount(), 5);
}

// A file counts for the day it came, not the day its offer was found; a row
// an earlier version marked (no moment kept) counts by its own date.
TEST_F(ReceiveLogTest, TodaysCountGoesByTheMomentEachFileCame) {
  auto log = OpenLog();
  const LocalTime yesterdayLate{2026, 12, 14, 23, 59, 0}, todayEarly{2026, 12, 15, 0, 1, 0};
  clock_.Set(yesterdayLate);
  const auto foundLate = log->InsertOffer(u"1", u"n", u"found at 23:59");
  log->MarkReceivedAt(foundLate, todayEarly);
  const auto cameYesterday = log->InsertOffer(u"1", u"n", u"came at 23:59");
  log->MarkReceivedAt(cameYesterday, yesterdayLate);
  // The offer's time is passed in, since the clock still stands at 23:59 of the day before.
  const auto foundTodayCameLate = log->InsertOfferAt(u"1", u"n", u"written late", todayEarly);
  log->MarkReceivedAt(foundTodayCameLate, {2026, 12, 15, 0, 2, 0});
  clock_.Set({2026, 12, 15, 9, 30, 0});
  // Two files came on the 15th, at 00:01 and 00:02. The first was offered on the 14th, so counting
  // by the offer's date would miss it.
  EXPECT_EQ(log->CountToday(), 2);
  clock_.Set({2026, 12, 14, 23, 59, 30});
  // Seen from 23:59:30 on the 14th, only the file of 23:59:00 has come; the other two lie after
  // now.
  EXPECT_EQ(log->CountToday(), 1) << "yesterday, seen then";
  log->Clear();
  EXPECT_EQ(log->CountToday(), 0);
}

TEST_F(ReceiveLogTest, ClearingRemovesEveryRowAndNumberingStartsAgain) {
  auto log = OpenLog();
  Received(*log, {2026, 12, 15, 9, 0, 0});
  log->InsertOffer(u"1", u"n", u"pending");
  log->Clear();
  EXPECT_EQ(log->ReceivedCount(), 0);
  EXPECT_EQ(log->CountToday(), 0);
  EXPECT_TRUE(log->ReadRowsBefore(RowScope::All, 1000, 10).empty());
  // Numbering restarts, so an ID kept from before the clearing may name a different row
  // afterwards.
  EXPECT_EQ(log->InsertOffer(u"1", u"n", u"next"), 1);
}

TEST_F(ReceiveLogTest, MarkingTwiceOrAnUnknownIdCountsOnce) {
  auto log = OpenLog();
  const auto id = log->InsertOffer(u"1", u"n", u"f");
  log->MarkReceived(id);
  log->MarkReceived(id);
  // 0 is what InsertOffer returns on a closed log, so callers may pass it on; like the unknown
  // 777, it must match no row.
  log->MarkReceived(0);
  log->MarkReceived(777);
  log->SetTarget(0, u"C:\\", u"C:\\x");
  EXPECT_EQ(log->ReceivedCount(), 1);
  EXPECT_EQ(log->ReadRowsBefore(RowScope::All, 1000, 10).size(), 1u);
}

TEST_F(ReceiveLogTest, PagesByPositionAndByKeyAgree) {
  auto log = OpenLog();
  for (int i = 1; i <= 30; ++i) {
    const auto id = log->InsertOffer(u"1", u"n", IntToText(i));
    // Multiples of three stay unfinished. Row 30 is one of them, so the newest received row is 29.
    if (i % 3 != 0) log->MarkReceived(id);  // 20 received
  }
  ASSERT_EQ(log->ReceivedCount(), 20);
  std::vector<std::int32_t> byPosition, byKey;
  // Offsets 0, 7 and 14 give pages of 7, 7 and 6 rows.
  for (int offset = 0; offset < 20; offset += 7) {
    for (const auto& row : log->ReadReceivedRows(offset, 7)) byPosition.push_back(row.id);
  }
  // Starts above every possible ID, so the first page begins with the newest row.
  std::int64_t before = INT64_MAX;
  for (;;) {
    const auto page = log->ReadRowsBefore(RowScope::Received, before, 7);
    for (const auto& row : page) byKey.push_back(row.id);
    // A page that is not full is the last one. Had the total been a multiple of 7, an empty page
    // would end the loop, and the last row below is read only from a full page.
    if (page.size() < 7) break;
    // The bound is exclusive: the next page starts just below the last ID seen, so no row appears
    // twice.
    before = page.back().id;
  }
  EXPECT_EQ(byPosition.size(), 20u);
  EXPECT_EQ(byPosition, byKey);
  EXPECT_EQ(byPosition.front(), 29);
  EXPECT_EQ(byPosition.back(), 1);
  std::vector<std::int32_t> all;
  log->ForEachRow(RowScope::All, [&](const ReceiveRow& row) { all.push_back(row.id); });
  EXPECT_EQ(all.size(), 30u);
}

TEST_F(ReceiveLogTest, AClosedLogGivesNothingAndChangesNothing) {
  // Two ways of being closed are tried alike: a log that was never opened and one whose opening
  // failed.
  ReceiveLog never;
  auto failed = ReceiveLog::Open(Utf8ToText((folder_.Path() / "no" / "such" / "folder").string()) + u"/", kTestPassword,
                                 clock_.Fn());
  EXPECT_EQ(failed->Failure(), LogFailure::CannotOpen);
  for (ReceiveLog* log : {&never, failed.get()}) {
    EXPECT_FALSE(log->IsOpen());
    // 0 stands for no row, and the later calls have to accept it without harm.
    EXPECT_EQ(log->InsertOffer(u"1", u"n", u"f"), 0);
    EXPECT_EQ(log->FindEarlierTarget(u"1", u"f"), EarlierTarget{});
    log->SetTarget(1, u"C:\\", u"C:\\f");
    log->MarkReceived(1);
    log->Clear();
    EXPECT_EQ(log->CountToday(), 0);
    EXPECT_EQ(log->ReceivedCount(), 0);
    EXPECT_TRUE(log->ReadReceivedRows(0, 10).empty());
    // Empty and not ok, so a closed log cannot be taken for one that passed the check.
    EXPECT_TRUE(log->CheckIntegrity().empty());
  }
  // The failed opening did not create the folders it was missing.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "no"));
}

TEST_F(ReceiveLogTest, AWrongPasswordIsReportedAndLeavesTheFileAlone) {
  OpenLog()->InsertOffer(u"1", u"n", u"f");
  const std::string before = ReadBytes(LogFile());
  auto log = OpenLog("zzzz");
  EXPECT_FALSE(log->IsOpen());
  EXPECT_EQ(log->Failure(), LogFailure::WrongPassword);
  // The message may end up on screen or in a file, so it must not repeat the password that was
  // tried.
  EXPECT_EQ(log->FailureMessage().find("zzzz"), std::string::npos);
  EXPECT_EQ(ReadBytes(LogFile()), before);
  // The failed attempt changed nothing that would keep the right password from opening the log.
  EXPECT_TRUE(OpenLog()->IsOpen());
}

TEST_F(ReceiveLogTest, ADamagedFileIsReportedAsDamaged) {
  {
    auto log = OpenLog();
    // The names alone take 200 times 100, or 20,000 bytes, enough to fill several pages.
    for (int i = 0; i < 200; ++i) log->MarkReceived(log->InsertOffer(u"1", u"n", Text(100, u'x')));
  }
  const std::string good = ReadBytes(LogFile());
  // With more than two pages of 4096 bytes, both cases leave the first page whole and harm only
  // what follows it. The password still fits that page, so the log has to report damage and not a
  // wrong password.
  ASSERT_GT(good.size(), 8192u);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 100)},
      {"pages after the first overwritten", good.substr(0, 4096) + std::string(good.size() - 4096, '\x5A')},
  };
  for (const auto& c : cases) {
    WriteBytes(LogFile(), c.bytes);
    auto log = ReceiveLog::Open(folder_.AsDataFolder(), kTestPassword, clock_.Fn(), LogOpenMode::ExistingOnly);
    EXPECT_EQ(log->Failure(), LogFailure::Damaged) << c.what << ": " << log->FailureMessage();
    EXPECT_FALSE(log->IsOpen()) << c.what;
  }
}

TEST_F(ReceiveLogTest, OpeningAnExistingLogOnlyNeverCreatesOne) {
  auto log = ReceiveLog::Open(folder_.AsDataFolder(), kTestPassword, clock_.Fn(), LogOpenMode::ExistingOnly);
  EXPECT_EQ(log->Failure(), LogFailure::Missing);
  // A missing log is reported as missing, and the attempt leaves no empty file behind.
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

// Counts the rows past the log class on a read-only connection. The result stays -1 when the key
// does not fit or the table is absent, which keeps failure apart from an empty table.
std::int64_t CountRows(const std::filesystem::path& file, const std::string& password) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_key(db, password.data(), static_cast<int>(password.size()));
  sqlite3_stmt* stmt = nullptr;
  std::int64_t rows = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM RevFile", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    rows = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

TEST_F(ReceiveLogTest, AnotherProgramsDatabaseUnderThePasswordIsNotMadeALog) {
  {
    sqlite3* db = nullptr;
    sqlite3_open(LogFile().string().c_str(), &db);
    // The key is set before the first write, so the new database is encrypted with it. The 4 is
    // the length of the test password without its terminating zero.
    sqlite3_key(db, kTestPassword, 4);
    sqlite3_exec(db, "CREATE TABLE Contacts(Name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const std::string before = ReadBytes(LogFile());
  auto log = OpenLog();
  EXPECT_FALSE(log->IsOpen());
  // The password fits here, so the failure has to come from the tables found inside.
  EXPECT_EQ(log->Failure(), LogFailure::Damaged) << log->FailureMessage();
  log.reset();
  EXPECT_EQ(ReadBytes(LogFile()), before);
  EXPECT_EQ(TableNames(LogFile(), kTestPassword), std::vector<std::string>{"Contacts"});
}

// A log left by a crash, its last rows still in the write-ahead log beside
// it, opened with a password that does not fit: kept aside with its
// companion, both unchanged and still a pair, and a fresh log in its place.
TEST_F(ReceiveLogTest, SettingALogAsideKeepsItWithItsCompanionsAndOpensAFreshOne) {
  TempFolder crash;
  {
    auto log = OpenLog();
    for (int i = 0; i < 3; ++i) log->MarkReceived(log->InsertOffer(u"1", u"n", IntToText(i)));
    // A copy while the connection is open is what a kill would leave.
    for (const char* name : {"ovData.dll", "ovData.dll-wal"})
      std::filesystem::copy_file(folder_.Path() / name, crash.Path() / name);
  }
  const std::string main = ReadBytes(crash.Path() / "ovData.dll");
  const std::string wal = ReadBytes(crash.Path() / "ovData.dll-wal");
  // If the write-ahead file were empty, the rows would already be in the main file and the test
  // would not show that the pair is kept together.
  ASSERT_FALSE(wal.empty());

  auto log = ReceiveLog::Open(crash.AsDataFolder(), "zzzz", clock_.Fn());
  ASSERT_FALSE(log->IsOpen());
  // The object that failed to open does the work itself and then serves the fresh log, so its
  // holder needs no new one.
  EXPECT_TRUE(log->SetAsideAndOpenFresh(crash.AsDataFolder(), "zzzz", u"ovData.dll.kept")) << log->FailureMessage();
  EXPECT_TRUE(log->IsOpen());
  EXPECT_EQ(log->ReceivedCount(), 0);
  EXPECT_EQ(ReadBytes(crash.Path() / "ovData.dll.kept"), main);
  // SQLite finds a write-ahead file by the database's name with -wal added, so the companion must
  // take the new name as well or its rows would be lost to the kept log.
  EXPECT_EQ(ReadBytes(crash.Path() / "ovData.dll.kept-wal"), wal);
  log.reset();
  EXPECT_EQ(CountRows(crash.Path() / "ovData.dll.kept", kTestPassword), 3) << "the kept pair still reads whole";
}

TEST_F(ReceiveLogTest, SettingALogAsideNeverRenamesOverAFile) {
  OpenLog()->InsertOffer(u"1", u"n", u"f");
  WriteBytes(folder_.Path() / "taken", "someone's file");
  const std::string before = ReadBytes(LogFile());
  auto log = OpenLog("zzzz");
  EXPECT_FALSE(log->SetAsideAndOpenFresh(folder_.AsDataFolder(), "zzzz", u"taken"));
  EXPECT_FALSE(log->IsOpen());
  // The failure now describes the setting aside that did not work, no longer the password that did
  // not fit.
  EXPECT_EQ(log->Failure(), LogFailure::CannotOpen);
  EXPECT_EQ(ReadBytes(folder_.Path() / "taken"), "someone's file");
  EXPECT_EQ(ReadBytes(LogFile()), before);
  EXPECT_TRUE(log->OpenAgain(folder_.AsDataFolder(), kTestPassword)) << "the right password opens it in place";
  // ID 2 follows the row written at the start, which proves that the original log was opened and
  // not an empty one.
  EXPECT_EQ(log->InsertOffer(u"1", u"n", u"g"), 2);
}

TEST_F(ReceiveLogTest, ThreadsShareTheLogOneOperationAtATime) {
  auto log = OpenLog();
  // Four threads with 50 rows each make the 200 rows expected below.
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, because the loop changes its variable while earlier
    // threads are still running.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kEach; ++i) {
        const auto id = log->InsertOffer(IntToText(t), u"n", IntToText(i));
        log->SetTarget(id, u"C:\\", u"C:\\" + IntToText(i));
        log->MarkReceived(id);
        // The result does not matter; the call mixes reads in among the other threads' writes.
        log->CountToday();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(log->ReceivedCount(), kThreads * kEach);
  std::vector<std::int32_t> ids;
  log->ForEachRow(RowScope::Received, [&](const ReceiveRow& row) {
    ids.push_back(row.id);
    // File and name were written by separate calls. A mix-up of IDs between threads would pair one
    // row's name with another row's file.
    EXPECT_EQ(row.file, u"C:\\" + row.name);
  });
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
  // Together with the count of 200, a newest ID of 200 and an oldest of 1 mean that no number was
  // skipped or given twice.
  EXPECT_EQ(ids.front(), kThreads * kEach);
  EXPECT_EQ(ids.back(), 1);
  EXPECT_EQ(log->CheckIntegrity(), "ok");
}

}  // namespace
}  // namespace quorvel::test
