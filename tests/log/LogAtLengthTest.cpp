// The log after months of rows: what runs per offer, per refresh and at a
// client's end reads through indexes and counts, and the file stays one that
// an earlier version reads and writes as before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "LogTestSupport.h"
#include "core/discovery/UnsavedOfferRows.h"
#include "log/LogTime.h"
#include "log/ReceiveLog.h"

namespace quorvel::test {
namespace {

// The statements of a version that knew only its tables and today's index.
constexpr const char* kEarlierSchema[] = {
    "CREATE TABLE IF NOT Exists RevFile(ID integer PRIMARY KEY,State integer,iDate datetime,QQ string(30),"
    "Nick string(30),Path string(255),Name string(255),File string(255))",
    "CREATE TABLE IF NOT Exists OvConfig(ID integer PRIMARY KEY,iGroup string(15),defName string(35),defText TEXT)",
    "CREATE INDEX IF NOT EXISTS RevFileStateDate ON RevFile(State,iDate)",
    "CREATE TABLE IF NOT EXISTS RevFileTry(ID integer PRIMARY KEY,iDate datetime,Name string(255),Tries integer,"
    "GivenUp integer,Reason TEXT)",
};

// Opens the log's file through SQLite itself, past ReceiveLog, so a test can write as another
// version would and read the schema as it is stored.
class RawLog {
 public:
  explicit RawLog(const std::filesystem::path& file) {
    // The create flag matters for the earlier version's case, where no log file exists yet when
    // this runs.
    sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The key has to be set before the first statement touches the file. sizeof counts the
    // terminating null, which is not part of the password, hence the minus one.
    sqlite3_key(db_, kTestPassword, static_cast<int>(sizeof kTestPassword - 1));
  }
  ~RawLog() { sqlite3_close(db_); }
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  std::map<std::string, std::string> Schema() {
    std::map<std::string, std::string> schema;
    sqlite3_stmt* s = nullptr;
    // Indexes that SQLite makes on its own have a null sql, and a std::string cannot be built from
    // a null pointer.
    sqlite3_prepare_v2(db_, "SELECT name,sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
      schema[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    // sqlite3_close refuses to close a connection that still has an open statement.
    sqlite3_finalize(s);
    return schema;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(LogAtLength, TheLogAddsItsIndexesAndLeavesItsTablesAsAnEarlierVersionMadeThem) {
  struct Case {
    const char* what;
    bool writtenByEarlierVersion;
  } cases[] = {{"a new log", false}, {"a log an earlier version wrote", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ManualClock clock;
    const auto file = folder.Path() / "ovData.dll";
    if (c.writtenByEarlierVersion) {
      // The inner block closes this connection before ReceiveLog opens the same file.
      RawLog earlier(file);
      for (const char* sql : kEarlierSchema) ASSERT_TRUE(earlier.Exec(sql));
      ASSERT_TRUE(earlier.Exec("INSERT INTO RevFile(State,iDate,QQ,Nick,Path,Name,File) VALUES"
                               "(1,'2026-12-15 09:00:00','1','n','D:\\','old.txt','D:\\old.txt')"));
    }
    // The log is a temporary that ends with this statement, so what RawLog reads next is what a
    // finished run left behind. Its one row, a.txt, stays unfinished.
    ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn())->InsertOffer(u"1", u"n", u"a.txt");
    RawLog raw(file);
    auto schema = raw.Schema();
    EXPECT_TRUE(schema.count("RevFileChat")) << "the resume match's index";
    EXPECT_TRUE(schema.count("RevFileDate")) << "the recent rows' index";
    // SQLite stores a table's statement as CREATE TABLE followed by the text from the name on. The
    // first 27 characters, up to and including the space after Exists, are therefore swapped for
    // that prefix. A missing table yields an empty string here and fails the comparison.
    EXPECT_EQ(schema["RevFile"], std::string(kEarlierSchema[0]).replace(0, 27, "CREATE TABLE "));
    EXPECT_EQ(schema["RevFileTry"], std::string(kEarlierSchema[3]).replace(0, 27, "CREATE TABLE "));
    // The earlier version's own statements on the file, and the log reads
    // what they wrote.
    for (const char* sql : kEarlierSchema) EXPECT_TRUE(raw.Exec(sql)) << sql;
    // Written in two steps, first unfinished and then received, so the log must cope with a state
    // that changed without its own code running.
    EXPECT_TRUE(raw.Exec("INSERT INTO RevFile(State,iDate,QQ,Nick,Path,Name,File) VALUES"
                         "(0,'2026-12-15 09:10:00','1','n','','b.txt','')"));
    EXPECT_TRUE(raw.Exec("UPDATE RevFile SET State=1 WHERE ID=(SELECT max(ID) FROM RevFile)"));
    auto log = ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn());
    EXPECT_EQ(log->CheckIntegrity(), "ok");
    EXPECT_EQ(log->ReadReceivedRows(0, 10).at(0).name, u"b.txt");
    // old.txt, a.txt and b.txt make three; a new log has no old.txt.
    EXPECT_EQ(log->CountRows(RowScope::All), c.writtenByEarlierVersion ? 3 : 2);
  }
}

// At a client's end the rows recent enough to be taken over are read, and
// only those: the day before now, by the rows' stamps.
TEST(LogAtLength, ForEachRecentRowReadsTheRowsOfTheDayBeforeNowOnly) {
  // Half past midnight on New Year's Day makes the 24 hours reach back over a day, a month and a
  // year, to 2026-12-31 00:30:00. That second itself still counts, the one before it does not.
  const LocalTime now{2027, 1, 1, 0, 30, 0};
  struct Row {
    const char* what;
    LocalTime stamp;
    bool received;
    bool read;
  } rows[] = {
      {"now", now, false, true},
      {"a minute ago", {2027, 1, 1, 0, 29, 0}, false, true},
      {"yesterday, last year", {2026, 12, 31, 1, 0, 0}, false, true},
      {"a day ago to the second", {2026, 12, 31, 0, 30, 0}, false, true},
      {"a second more than a day ago", {2026, 12, 31, 0, 29, 59}, false, false},
      {"a week ago", {2026, 12, 25, 0, 30, 0}, false, false},
      {"after now: stamped before the clock was set back", {2027, 1, 1, 0, 30, 1}, false, false},
      {"received a minute ago", {2027, 1, 1, 0, 29, 0}, true, false},
  };
  TempFolder folder;
  ManualClock clock;
  auto log = ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn());
  std::map<std::int32_t, const Row*> byId;
  for (const Row& row : rows) {
    // The log stamps an offer with its clock's time, so the clock is set before each insert.
    clock.Set(row.stamp);
    const auto id = log->InsertOffer(u"1", u"n", Utf8ToText(row.what));
    // This row's stamp is within the day, so only its state keeps it out.
    if (row.received) log->MarkReceived(id);
    byId[id] = &row;
  }
  std::vector<std::int32_t> read;
  log->ForEachRecentRow(RowScope::Unfinished, now, 24, [&](const ReceiveRow& row) { read.push_back(row.id); });
  std::vector<std::int32_t> expected;
  // Ids rise in the order of insertion, so walking the map backwards expects the highest id first.
  // The order is by id and not by stamp: the row stamped now was inserted first and is expected
  // last of the four that are read.
  for (auto it = byId.rbegin(); it != byId.rend(); ++it) {
    SCOPED_TRACE(it->second->what);
    // The same rows as the caller's own test of a row it may take over.
    EXPECT_EQ(it->second->read,
              !it->second->received && RecentEnoughToTakeOver(Utf8ToText(FormatLogTime(it->second->stamp)), now));
    if (it->second->read) expected.push_back(it->first);
  }
  EXPECT_EQ(read, expected) << "newest first";
}

// The pages and counts come from counts kept by the log; they give the rows
// the positions name, as OFFSET would, after every kind of write.
TEST(LogAtLength, PagesByPositionGiveTheRowsOfTheirPlaceAfterEveryWrite) {
  TempFolder folder;
  ManualClock clock;
  auto log = ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn());
  // Compares each page with the same slice of a full walk by ForEachRow. The lambda captures log
  // by reference, so it follows the variable when the log is opened again below.
  const auto expectPages = [&](const char* after) {
    SCOPED_TRACE(after);
    for (const RowScope scope : {RowScope::Received, RowScope::Unfinished, RowScope::All}) {
      std::vector<std::int32_t> all;
      log->ForEachRow(scope, [&](const ReceiveRow& row) { all.push_back(row.id); });
      // A failed assertion leaves only this lambda; the test goes on with its next writes.
      ASSERT_EQ(log->CountRows(scope), static_cast<std::int32_t>(all.size()));
      const auto total = static_cast<std::int32_t>(all.size());
      // The offsets near the end give the last full page, a page of one row, and two that must be
      // empty.
      for (const std::int32_t offset : {0, 1, 255, 256, 257, total / 2, total - 40, total - 1, total, total + 5}) {
        // A scope with fewer than 40 rows makes total - 40 negative.
        if (offset < 0) continue;
        std::vector<std::int32_t> page;
        for (const auto& row : log->ReadRows(scope, offset, 40)) page.push_back(row.id);
        // Clamping keeps the slice valid past the end: with 300 rows, offset 305 gives 300 for
        // both ends, an empty page.
        const auto from = std::min<std::size_t>(static_cast<std::size_t>(offset), all.size());
        const auto to = std::min<std::size_t>(from + 40, all.size());
        EXPECT_EQ(page, std::vector<std::int32_t>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                                  all.begin() + static_cast<std::ptrdiff_t>(to)))
            << "scope " << static_cast<int>(scope) << " offset " << offset;
      }
    }
  };
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 300; ++i) {
    ids.push_back(log->InsertOffer(u"1", u"n", IntToText(i)));
    // Every fourth row stays unfinished, which leaves 225 received and 75 unfinished.
    if (i % 4 != 0) log->MarkReceived(ids.back());
  }
  expectPages("rows written");
  // Multiples of 8 are also multiples of 4, so all 38 rows touched here were unfinished. The
  // scopes now hold 263 and 37.
  for (std::size_t i = 0; i < ids.size(); i += 8) log->MarkReceived(ids[i]);  // old rows received late
  // Row 1 was received in the first loop, so a second marking must not raise the received count.
  log->MarkReceived(ids[1]);                                                  // one received again
  expectPages("old rows received");
  log = ReceiveLog::Open(folder.AsDataFolder(), kTestPassword, clock.Fn());
  expectPages("opened again");
  log->Clear();
  for (int i = 0; i < 50; ++i) log->InsertOffer(u"1", u"n", IntToText(i));
  // A plain integer primary key starts at 1 again in an emptied table, so 7 is the seventh of the
  // 50 new rows. That leaves 1 received and 49 unfinished.
  log->MarkReceived(7);
  expectPages("cleared and written again");
}

}  // namespace
}  // namespace quorvel::test
