#include "log/ReceiveLog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "log/LogLocation.h"
#include "log/LogTime.h"
#include "log/SqliteStatement.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

constexpr char kCreateRevFile[] =
    "CREATE TABLE IF NOT Exists RevFile(ID integer PRIMARY KEY,State integer,iDate datetime,QQ string(30),"
    "Nick string(30),Path string(255),Name string(255),File string(255))";
constexpr char kCreateOvConfig[] =
    "CREATE TABLE IF NOT Exists OvConfig(ID integer PRIMARY KEY,iGroup string(15),defName string(35),defText TEXT)";
// How offers fared that were not received at once. A table of its own, so a
// log stays readable by a program that knows only RevFile; a row here belongs
// to the RevFile row of the same ID, date and name (numbering starts again
// after the log is cleared, also by such a program).
constexpr char kCreateRevFileTry[] =
    "CREATE TABLE IF NOT EXISTS RevFileTry(ID integer PRIMARY KEY,iDate datetime,Name string(255),Tries integer,"
    "GivenUp integer,Reason TEXT)";
// The moment each file was received, by row: today's count goes by it, so a
// file found at 23:59 and received at 00:01 counts on the day it came.
// Earlier versions neither read nor write it; a received row without one
// counts by its own iDate.
constexpr char kCreateRevFileReceived[] = "CREATE TABLE IF NOT EXISTS RevFileReceived(ID integer PRIMARY KEY,iDate datetime)";
constexpr char kCreateReceivedIndex[] = "CREATE INDEX IF NOT EXISTS RevFileReceivedDate ON RevFileReceived(iDate)";
// Today's count reads only today's received rows through this index instead
// of scanning the table on every refresh.
constexpr char kCreateTodayIndex[] = "CREATE INDEX IF NOT EXISTS RevFileStateDate ON RevFile(State,iDate)";

// The resume match of a "继续接收" offer (FindUnfinishedTargets) reads only
// the rows of its chat and name, and of those only the unfinished ones.
constexpr char kCreateChatIndex[] = "CREATE INDEX IF NOT EXISTS RevFileChat ON RevFile(QQ,Name,Nick,State)";
// The pass at a client's end reads only the rows of the day before through
// this index (ForEachRecentRow).
constexpr char kCreateDateIndex[] = "CREATE INDEX IF NOT EXISTS RevFileDate ON RevFile(iDate)";

constexpr char kSelectRow[] = "SELECT r.ID,r.State,r.iDate,r.QQ,r.Nick,r.Path,r.Name,r.File,";
constexpr char kTriesColumns[] = "t.Tries,t.GivenUp,t.Reason FROM RevFile r ";
constexpr char kTriesJoin[] =
    " LEFT JOIN RevFileTry t ON t.ID=r.ID AND t.iDate IS r.iDate AND t.Name IS r.Name ";
// The same columns from a log written before the tries were kept.
constexpr char kNoTriesColumns[] = "NULL,NULL,NULL FROM RevFile r ";

// "State IS NOT 1" as ranges of RevFileChat, so that a chat's received rows
// of the name are never read, and the rows of State 0 (the only other state
// written) come in ID order and end the search after limit rows.
constexpr char kUnfinishedOfChat[] =
    "SELECT ID,File FROM RevFile WHERE QQ=?1 AND Name=?3 AND Nick=?2 AND State=0 AND File<>'' UNION ALL "
    "SELECT ID,File FROM RevFile WHERE QQ=?1 AND Name=?3 AND Nick=?2 AND State IS NULL AND File<>'' UNION ALL "
    "SELECT ID,File FROM RevFile WHERE QQ=?1 AND Name=?3 AND Nick=?2 AND State<0 AND File<>'' UNION ALL "
    "SELECT ID,File FROM RevFile WHERE QQ=?1 AND Name=?3 AND Nick=?2 AND State>0 AND State<1 AND File<>'' UNION ALL "
    "SELECT ID,File FROM RevFile WHERE QQ=?1 AND Name=?3 AND Nick=?2 AND State>1 AND File<>'' "
    "ORDER BY 1 DESC LIMIT ?4";

const char* ScopeFilter(RowScope scope) {
  switch (scope) {
    case RowScope::Received: return "r.State=1";
    case RowScope::Unfinished: return "r.State IS NOT 1";
    case RowScope::All: break;
  }
  return "1";
}

constexpr int kPageRows = 1000;

// IDs per block of the position counts: a position is found by adding up
// block counts and then stepping over at most this many rows of one block.
constexpr int kBlockBits = 8;
constexpr std::int64_t kBlockIds = std::int64_t{1} << kBlockBits;

std::size_t BlockOf(std::int64_t id) { return static_cast<std::size_t>(std::max<std::int64_t>(id, 0) >> kBlockBits); }

ReceiveRow ReadRow(const SqliteStatement& s) {
  ReceiveRow row;
  row.id = static_cast<std::int32_t>(s.Int(0));
  row.state = static_cast<std::int32_t>(s.Int(1));
  row.date = s.GetText(2);
  row.qq = s.GetText(3);
  row.nick = s.GetText(4);
  row.path = s.GetText(5);
  row.name = s.GetText(6);
  row.file = s.GetText(7);
  row.tries = static_cast<std::int32_t>(s.Int(8));
  row.givenUp = s.Int(9) != 0;
  row.reason = s.GetText(10);
  return row;
}

bool StartsLikePlainSqlite(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[16] = {};
  in.read(header, sizeof header);
  return in && std::memcmp(header, "SQLite format 3", 16) == 0;
}

}  // namespace

ReceiveLog::ReceiveLog() = default;

ReceiveLog::~ReceiveLog() {
  std::lock_guard lock(logLock_);
  sqlite3_close_v2(db_);
}

std::unique_ptr<ReceiveLog> ReceiveLog::Open(const Text& dataFolder, const std::string& password, ClockFn now,
                                             LogOpenMode mode) {
  auto log = std::make_unique<ReceiveLog>();
  log->now_ = std::move(now);
  log->OpenFile(dataFolder, password, mode);
  return log;
}

std::unique_ptr<ReceiveLog> ReceiveLog::Closed(ClockFn now) {
  auto log = std::make_unique<ReceiveLog>();
  log->now_ = std::move(now);
  return log;
}

std::unique_ptr<ReceiveLog> ReceiveLog::Open(const Text& dataFolder, const std::string& password, IClock& clock,
                                             LogOpenMode mode) {
  return Open(dataFolder, password, [&clock] { return clock.Now(); }, mode);
}

void ReceiveLog::Fail(LogFailure failure, std::string message) {
  sqlite3_close_v2(db_);
  db_ = nullptr;
  failure_ = failure;
  failureMessage_ = std::move(message);
}

void ReceiveLog::OpenFile(const Text& dataFolder, const std::string& password, LogOpenMode mode) {
  std::lock_guard lock(logLock_);
  const Text path = DataFilePath(dataFolder, kLogFileName);
  const std::filesystem::path fsPath = ToFsPath(path);
  const std::string shownPath = ToSqliteFileName(path);

  std::error_code ec;
  const bool exists = std::filesystem::is_regular_file(fsPath, ec);
  if (!exists && mode != LogOpenMode::CreateIfMissing) {
    return Fail(LogFailure::Missing, "receive log not found: " + shownPath);
  }
  if (exists) {
    // SQLite only ever writes whole pages, and every page size is a multiple of 512.
    const auto size = std::filesystem::file_size(fsPath, ec);
    if (!ec && size % 512 != 0) return Fail(LogFailure::Damaged, "receive log is damaged (cut short): " + shownPath);
  }

  int flags = (mode == LogOpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
  if (mode == LogOpenMode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(shownPath.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) return Fail(LogFailure::CannotOpen, "cannot open the receive log " + shownPath + ": " + sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db_, 1);
  rc = sqlite3_key_v2(db_, "main", password.data(), static_cast<int>(password.size()));
  if (rc != SQLITE_OK) return Fail(LogFailure::CannotOpen, "cannot set the receive log's key: " + std::string(sqlite3_errstr(rc)));

  try {
    // The first read of the schema is where a wrong key shows.
    try {
      SqliteStatement probe(db_, "SELECT count(*) FROM sqlite_master");
      probe.Step();
    } catch (const ReceiveLogError& e) {
      if (e.Kind() == LogFailure::Damaged && std::strstr(e.what(), "not a database")) {
        const char* why = StartsLikePlainSqlite(fsPath) ? "is not encrypted with the receive log's password"
                                                         : "cannot be decrypted: wrong password (or its first page is damaged)";
        return Fail(LogFailure::WrongPassword, "receive log " + shownPath + " " + why);
      }
      throw;
    }
    // A database of another program, or one holding other tables: the log
    // must not make it its own (the pragmas below would already change it).
    if (exists) {
      SqliteStatement tables(db_, "SELECT count(*),count(CASE WHEN name='RevFile' THEN 1 END) FROM sqlite_master "
                                  "WHERE type='table'");
      if (tables.Step() && tables.Int(0) > 0 && tables.Int(1) == 0)
        return Fail(LogFailure::Damaged, "not a receive log (no table RevFile): " + shownPath);
    }
    // WAL with a full sync at every commit: a call that has returned has its
    // row on disk, and a kill or power cut at any moment leaves the last
    // committed state. Readers (quorvel-log) do not block the program.
    // A reader leaves the file's journal mode as the program set it.
    if (mode != LogOpenMode::ReadOnly) ExecSql(db_, "PRAGMA journal_mode=WAL");
    ExecSql(db_, "PRAGMA synchronous=FULL");
    sqlite3_busy_timeout(db_, 5000);
    if (mode == LogOpenMode::CreateIfMissing) {
      ExecSql(db_, kCreateRevFile);
      ExecSql(db_, kCreateOvConfig);
      ExecSql(db_, kCreateTodayIndex);
      ExecSql(db_, kCreateChatIndex);
      ExecSql(db_, kCreateDateIndex);
      ExecSql(db_, kCreateRevFileTry);
      ExecSql(db_, kCreateRevFileReceived);
      ExecSql(db_, kCreateReceivedIndex);
    } else {
      SqliteStatement table(db_, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='RevFile'");
      if (!table.Step() || table.Int(0) == 0) {
        return Fail(LogFailure::Damaged, "not a receive log (no table RevFile): " + shownPath);
      }
    }
    SqliteStatement tries(db_, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='RevFileTry'");
    hasTries_ = tries.Step() && tries.Int(0) != 0;
    SqliteStatement moments(db_, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='RevFileReceived'");
    hasReceivedAt_ = moments.Step() && moments.Int(0) != 0;
    receivedCount_ = CountReceivedLocked();
    positions_ = {};
  } catch (const ReceiveLogError& e) {
    return Fail(e.Kind() == LogFailure::Statement ? LogFailure::CannotOpen : e.Kind(),
                "receive log " + shownPath + ": " + e.what());
  }
}

bool ReceiveLog::OpenAgain(const Text& dataFolder, const std::string& password) {
  return TryOpen(dataFolder, password, LogOpenMode::CreateIfMissing);
}

bool ReceiveLog::TryOpen(const Text& dataFolder, const std::string& key, LogOpenMode mode) {
  if (IsOpen()) return true;
  failure_ = LogFailure::None;
  failureMessage_.clear();
  OpenFile(dataFolder, key, mode);
  return IsOpen();
}

void ReceiveLog::ExplainFailure(std::string message) {
  std::lock_guard lock(logLock_);
  if (!db_) failureMessage_ = std::move(message);
}

bool ReceiveLog::SetAsideAndOpenFresh(const Text& dataFolder, const std::string& password, const Text& asideName) {
  if (IsOpen()) return true;
  return SetAside(dataFolder, asideName) && OpenAgain(dataFolder, password);
}

bool ReceiveLog::SetAside(const Text& dataFolder, const Text& asideName) {
  if (IsOpen()) return false;
  {
    std::lock_guard lock(logLock_);
    const Text log = DataFilePath(dataFolder, kLogFileName);
    const Text aside = DataFilePath(dataFolder, asideName);
    // The companions go first and come back if the file itself cannot move: a
    // fresh log must never find the old one's write-ahead log beside it.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;
    const auto undo = [&] {
      std::error_code ignored;
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) std::filesystem::rename(it->second, it->first, ignored);
    };
    for (const char16_t* suffix : {u"-wal", u"-shm", u""}) {
      const auto from = ToFsPath(log + suffix);
      const auto to = ToFsPath(aside + suffix);
      std::error_code ec;
      if (!std::filesystem::exists(from, ec)) {
        if (*suffix) continue;
        undo();
        Fail(LogFailure::CannotOpen, "receive log not found: " + ToSqliteFileName(log));
        return false;
      }
      if (std::filesystem::exists(to, ec)) {
        undo();
        Fail(LogFailure::CannotOpen, "cannot keep the receive log as " + ToSqliteFileName(aside + suffix) +
                                         ": a file of that name exists");
        return false;
      }
      std::filesystem::rename(from, to, ec);
      if (ec) {
        undo();
        Fail(LogFailure::CannotOpen, "cannot keep the receive log as " + ToSqliteFileName(aside + suffix) + ": " +
                                         ec.message());
        return false;
      }
      moved.emplace_back(from, to);
    }
  }
  return true;
}

bool ReceiveLog::ChangeKey(const std::string& key) {
  std::lock_guard lock(logLock_);
  if (!db_ || key.empty()) return false;
  if (sqlite3_rekey_v2(db_, "main", key.data(), static_cast<int>(key.size())) != SQLITE_OK) return false;
  // The pages under the new key go into the file itself at once; the
  // write-ahead log keeps nothing of the old one.
  sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  return true;
}

bool ReceiveLog::CopyTo(const Text& file) {
  std::lock_guard lock(logLock_);
  if (!db_) return false;
  // Everything committed into the file itself, so that the file alone is
  // the whole log; a reader that holds the write-ahead log makes this fail.
  int walFrames = -1, copied = -1;
  if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &walFrames, &copied) != SQLITE_OK) return false;
  const char* name = sqlite3_db_filename(db_, "main");
  if (!name) return false;
  std::error_code ec;
  return std::filesystem::copy_file(ToFsPath(Utf8ToText(name)), ToFsPath(file), std::filesystem::copy_options::none, ec) &&
         !ec;
}

bool ReceiveLog::IsOpen() const {
  std::lock_guard lock(logLock_);
  return db_ != nullptr;
}

std::int32_t ReceiveLog::CountReceivedLocked() {
  SqliteStatement count(db_, "SELECT COUNT(*) FROM RevFile WHERE State=1");
  count.Step();
  return static_cast<std::int32_t>(count.Int(0));
}

std::int32_t ReceiveLog::InsertOffer(const Text& qq, const Text& nick, const Text& name) {
  return InsertOfferAt(qq, nick, name, now_ ? now_() : LocalTime{});
}

std::int32_t ReceiveLog::InsertOfferAt(const Text& qq, const Text& nick, const Text& name, const LocalTime& foundAt) {
  const LocalTime& now = foundAt;
  std::lock_guard lock(logLock_);
  if (!db_) return 0;
  SqliteStatement insert(db_, "INSERT INTO RevFile(State,iDate,QQ,Nick,Path,Name,File) VALUES(?,?,?,?,?,?,?)");
  insert.Bind(1, std::int64_t{0})
      .Bind(2, std::string_view(FormatLogTime(now)))
      .Bind(3, qq)
      .Bind(4, nick)
      .Bind(5, std::string_view())
      .Bind(6, name)
      .Bind(7, std::string_view());
  insert.Run();
  // Read under the same lock hold, so no other insert can come between.
  const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
  CountedLocked(id, +1, 0);
  return id > 0 && id <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(id) : 0;
}

EarlierTarget ReceiveLog::FindEarlierTarget(const Text& qq, const Text& name) {
  std::lock_guard lock(logLock_);
  if (!db_) return {};
  SqliteStatement find(db_, "SELECT ID id,File FROM RevFile WHERE File<>'' AND QQ=? AND Name=? ORDER BY ID DESC LIMIT 1");
  find.Bind(1, qq).Bind(2, name);
  if (!find.Step()) return {};
  return {static_cast<std::int32_t>(find.Int(0)), find.GetText(1)};
}

std::vector<EarlierTarget> ReceiveLog::FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name,
                                                          int limit) {
  std::lock_guard lock(logLock_);
  std::vector<EarlierTarget> found;
  if (!db_) return found;
  SqliteStatement find(db_, kUnfinishedOfChat);
  find.Bind(1, qq).Bind(2, nick).Bind(3, name).Bind(4, std::int64_t{limit});
  while (find.Step()) found.push_back({static_cast<std::int32_t>(find.Int(0)), find.GetText(1)});
  return found;
}

void ReceiveLog::SetTarget(std::int32_t id, const Text& path, const Text& file) {
  std::lock_guard lock(logLock_);
  if (!db_) return;
  SqliteStatement update(db_, "UPDATE RevFile SET Path=?,File=? WHERE ID=?");
  update.Bind(1, path).Bind(2, file).Bind(3, std::int64_t{id});
  update.Run();
}

void ReceiveLog::MarkReceived(std::int32_t id) { MarkReceivedAt(id, now_ ? now_() : LocalTime{}); }

void ReceiveLog::MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt) {
  std::lock_guard lock(logLock_);
  if (!db_) return;
  // Only a row that changes state changes the count.
  SqliteStatement update(db_, "UPDATE RevFile SET State=1 WHERE ID=? AND State IS NOT 1");
  update.Bind(1, std::int64_t{id});
  update.Run();
  const int changed = sqlite3_changes(db_);
  receivedCount_ += changed;
  if (changed) CountedLocked(id, -1, +1);
  if (changed && hasReceivedAt_) {
    // A kill between the two leaves the row counted by its own iDate.
    SqliteStatement moment(db_, "INSERT OR REPLACE INTO RevFileReceived(ID,iDate) VALUES(?,?)");
    moment.Bind(1, std::int64_t{id}).Bind(2, std::string_view(FormatLogTime(receivedAt)));
    moment.Run();
  }
}

void ReceiveLog::RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) {
  std::lock_guard lock(logLock_);
  if (!db_ || !hasTries_) return;
  SqliteStatement note(db_,
                       "INSERT OR REPLACE INTO RevFileTry(ID,iDate,Name,Tries,GivenUp,Reason) "
                       "SELECT ID,iDate,Name,?,?,? FROM RevFile WHERE ID=?");
  note.Bind(1, std::int64_t{tries}).Bind(2, std::int64_t{givenUp ? 1 : 0}).Bind(3, reason).Bind(4, std::int64_t{id});
  note.Run();
}

void ReceiveLog::AddNote(std::int32_t id, const Text& note) {
  std::lock_guard lock(logLock_);
  if (!db_ || !hasTries_ || note.empty()) return;
  // The tries row counts only when it belongs to this RevFile row (the same
  // ID, date and name), as for the listing.
  SqliteStatement add(db_,
                      "INSERT OR REPLACE INTO RevFileTry(ID,iDate,Name,Tries,GivenUp,Reason) "
                      "SELECT r.ID,r.iDate,r.Name,COALESCE(t.Tries,0),COALESCE(t.GivenUp,0),"
                      "CASE WHEN t.Reason IS NULL OR t.Reason='' THEN ?1 ELSE t.Reason||'；'||?1 END "
                      "FROM RevFile r LEFT JOIN RevFileTry t ON t.ID=r.ID AND t.iDate IS r.iDate AND t.Name IS r.Name "
                      "WHERE r.ID=?2");
  add.Bind(1, note).Bind(2, std::int64_t{id});
  add.Run();
}

void ReceiveLog::Clear() {
  std::lock_guard lock(logLock_);
  if (!db_) return;
  ExecSql(db_, "DELETE FROM RevFile");
  if (hasTries_) ExecSql(db_, "DELETE FROM RevFileTry");
  if (hasReceivedAt_) ExecSql(db_, "DELETE FROM RevFileReceived");
  receivedCount_ = 0;
  positions_ = {};
  positions_.built = true;
}

std::int32_t ReceiveLog::CountToday() {
  const LocalTime now = now_ ? now_() : LocalTime{};
  std::lock_guard lock(logLock_);
  if (!db_) return 0;
  // Rows with their received moment by it, through its index (CROSS JOIN
  // keeps the moments the outer loop: the planner would otherwise walk every
  // received row); the others (marked by an earlier version) by their own
  // iDate, through RevFileStateDate.
  SqliteStatement count(db_, hasReceivedAt_
                                 ? "SELECT (SELECT COUNT(*) FROM RevFileReceived m CROSS JOIN RevFile r ON r.ID=m.ID AND "
                                   "r.State=1 WHERE m.iDate>=?1 AND m.iDate<=?2) + (SELECT COUNT(*) FROM RevFile r "
                                   "WHERE r.State=1 AND r.iDate>=?1 AND r.iDate<=?2 AND NOT EXISTS (SELECT 1 FROM "
                                   "RevFileReceived m WHERE m.ID=r.ID)) DNum"
                                 : "SELECT COUNT(*) DNum FROM RevFile WHERE State=1 AND iDate>=?1 AND iDate<=?2");
  count.Bind(1, std::string_view(FormatLogMidnight(now))).Bind(2, std::string_view(FormatLogTime(now)));
  return count.Step() ? static_cast<std::int32_t>(count.Int(0)) : 0;
}

std::int32_t ReceiveLog::ReceivedCount() {
  std::lock_guard lock(logLock_);
  return db_ ? receivedCount_ : 0;
}

std::string ReceiveLog::RowQueryLocked(RowScope scope, const char* rest, bool byIdOnly) const {
  // NOT INDEXED: the pages walk the table backwards by ID and stop after one
  // page; through the State index they would sort every received row first.
  return std::string(kSelectRow) + (hasTries_ ? kTriesColumns : kNoTriesColumns) + (byIdOnly ? "NOT INDEXED" : "") +
         (hasTries_ ? kTriesJoin : " ") + "WHERE " + ScopeFilter(scope) + rest;
}

void ReceiveLog::CountedLocked(std::int64_t id, int unfinished, int received) {
  if (!positions_.built || id <= 0) return;
  const std::size_t block = BlockOf(id);
  if (block >= positions_.blocks.size()) positions_.blocks.resize(block + 1);
  positions_.blocks[block].unfinished += unfinished;
  positions_.blocks[block].received += received;
  positions_.unfinished += unfinished;
}

void ReceiveLog::BuildPositionsLocked() {
  if (positions_.built) return;
  Positions built;
  // Through the smallest index that holds State: no row itself is read.
  SqliteStatement rows(db_, "SELECT ID,State IS 1 FROM RevFile");
  while (rows.Step()) {
    const std::size_t block = BlockOf(rows.Int(0));
    if (block >= built.blocks.size()) built.blocks.resize(block + 1);
    if (rows.Int(1)) {
      ++built.blocks[block].received;
    } else {
      ++built.blocks[block].unfinished;
      ++built.unfinished;
    }
  }
  built.built = true;
  positions_ = std::move(built);
}

std::int32_t ReceiveLog::ScopeCountLocked(RowScope scope) {
  BuildPositionsLocked();
  switch (scope) {
    case RowScope::Received: return receivedCount_;
    case RowScope::Unfinished: return positions_.unfinished;
    case RowScope::All: break;
  }
  return receivedCount_ + positions_.unfinished;
}

std::optional<std::int64_t> ReceiveLog::IdAtPositionLocked(RowScope scope, std::int32_t position) {
  BuildPositionsLocked();
  const auto inBlock = [scope](const BlockCount& b) {
    return scope == RowScope::Received ? b.received : scope == RowScope::Unfinished ? b.unfinished : b.received + b.unfinished;
  };
  std::int64_t left = position;
  for (std::size_t block = positions_.blocks.size(); block-- > 0;) {
    const std::int32_t here = inBlock(positions_.blocks[block]);
    if (left >= here) {
      left -= here;
      continue;
    }
    const std::int64_t first = static_cast<std::int64_t>(block) << kBlockBits;
    // NOT INDEXED: the block is a range of IDs; through the State index every
    // row of the scope would be read.
    SqliteStatement find(db_, std::string("SELECT r.ID FROM RevFile r NOT INDEXED WHERE r.ID>=? AND r.ID<? AND ") + ScopeFilter(scope) +
                                  " ORDER BY r.ID DESC LIMIT 1 OFFSET ?");
    find.Bind(1, first).Bind(2, first + kBlockIds).Bind(3, left);
    if (find.Step()) return find.Int(0);
    break;
  }
  return std::nullopt;
}

std::int32_t ReceiveLog::CountRows(RowScope scope) {
  if (scope == RowScope::Received) return ReceivedCount();
  std::lock_guard lock(logLock_);
  if (!db_) return 0;
  return ScopeCountLocked(scope);
}

std::vector<ReceiveRow> ReceiveLog::ReadReceivedRows(std::int32_t offset, std::int32_t count) {
  return ReadRows(RowScope::Received, offset, count);
}

std::vector<ReceiveRow> ReceiveLog::ReadRows(RowScope scope, std::int32_t offset, std::int32_t count) {
  std::vector<ReceiveRow> rows;
  if (offset < 0 || count <= 0) return rows;
  std::lock_guard lock(logLock_);
  if (!db_) return rows;
  if (offset >= ScopeCountLocked(scope)) return rows;
  // The page starts at the row its position names, found through the counts;
  // OFFSET would step over every row before it.
  const auto first = IdAtPositionLocked(scope, offset);
  if (!first) {
    // The counts do not match the file (another program wrote to it): they
    // are counted again at the next read, and this page is read by position.
    positions_ = {};
    SqliteStatement page(db_, RowQueryLocked(scope, " ORDER BY r.ID DESC LIMIT ? OFFSET ?"));
    page.Bind(1, std::int64_t{count}).Bind(2, std::int64_t{offset});
    while (page.Step()) rows.push_back(ReadRow(page));
    return rows;
  }
  SqliteStatement page(db_, RowQueryLocked(scope, " AND r.ID<=? ORDER BY r.ID DESC LIMIT ?"));
  page.Bind(1, *first).Bind(2, std::int64_t{count});
  rows.reserve(static_cast<std::size_t>(std::min(count, kPageRows)));
  while (page.Step()) rows.push_back(ReadRow(page));
  return rows;
}

std::vector<ReceiveRow> ReceiveLog::ReadRowsBefore(RowScope scope, std::int64_t beforeId, std::int32_t count) {
  std::vector<ReceiveRow> rows;
  if (count <= 0) return rows;
  std::lock_guard lock(logLock_);
  if (!db_) return rows;
  SqliteStatement page(db_, RowQueryLocked(scope, " AND r.ID<? ORDER BY r.ID DESC LIMIT ?"));
  page.Bind(1, beforeId).Bind(2, std::int64_t{count});
  rows.reserve(static_cast<std::size_t>(count));
  while (page.Step()) rows.push_back(ReadRow(page));
  return rows;
}

void ReceiveLog::ForEachRow(RowScope scope, const std::function<void(const ReceiveRow&)>& fn) {
  std::int64_t before = std::numeric_limits<std::int64_t>::max();
  for (;;) {
    const auto rows = ReadRowsBefore(scope, before, kPageRows);
    for (const auto& row : rows) fn(row);
    if (rows.size() < static_cast<std::size_t>(kPageRows)) return;
    before = rows.back().id;
  }
}

void ReceiveLog::ForEachRecentRow(RowScope scope, const LocalTime& now, int hours,
                                  const std::function<void(const ReceiveRow&)>& fn) {
  std::vector<ReceiveRow> rows;
  {
    std::lock_guard lock(logLock_);
    if (!db_) return;
    // Through RevFileDate: the rows of the window only, however long the log.
    SqliteStatement recent(db_, RowQueryLocked(scope, " AND r.iDate>=? AND r.iDate<=? ORDER BY r.ID DESC", false));
    recent.Bind(1, std::string_view(FormatLogTimeHoursBefore(now, hours))).Bind(2, std::string_view(FormatLogTime(now)));
    while (recent.Step()) rows.push_back(ReadRow(recent));
  }
  for (const auto& row : rows) fn(row);
}

std::string ReceiveLog::CheckIntegrity() {
  std::lock_guard lock(logLock_);
  if (!db_) return {};
  SqliteStatement check(db_, "PRAGMA integrity_check");
  std::string result;
  while (check.Step()) {
    if (!result.empty()) result += '\n';
    result += check.Utf8(0);
  }
  return result;
}

}  // namespace quorvel
