/*
 * Runs SQL on a SQLite connection and turns failures into ReceiveLogError. A statement is prepared
 * on construction, then bound by index from 1, stepped, and read by column from 0 while a row is
 * ready. Failed prepare, bind, step and exec calls all end in ThrowSqliteError, which sorts the
 * code into a LogFailure.
 */
#include "log/SqliteStatement.h"

#include "platform/TextUtil.h"

namespace quorvel {

LogFailure ClassifySqliteError(int code) {
  // Extended result codes keep the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) &
  // 0xFF is 11, SQLITE_CORRUPT.
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return LogFailure::Damaged;
    default:
      return LogFailure::Statement;
  }
}

void ThrowSqliteError(sqlite3* db, int code, const char* what) {
  std::string message = what;
  message += ": ";
  message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw ReceiveLogError(ClassifySqliteError(code), message);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &stmt_, nullptr);
  if (rc != SQLITE_OK) ThrowSqliteError(db, rc, "prepare");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) ThrowSqliteError(db_, rc, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view utf8) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes now; the Text overload passes a view of a
  // temporary that is gone before Step.
  const int rc = sqlite3_bind_text64(stmt_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) ThrowSqliteError(db_, rc, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const Text& text) { return Bind(index, std::string_view(TextToUtf8(text))); }

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  ThrowSqliteError(db_, rc, "step");
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteStatement::Utf8(int column) const {
  // The text call comes first, so that the byte count is that of the UTF-8 form. NULL reads as an
  // empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

Text SqliteStatement::GetText(int column) const { return Utf8ToText(Utf8(column)); }

void ExecSql(sqlite3* db, const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) ThrowSqliteError(db, rc, "exec");
}

}  // namespace quorvel
