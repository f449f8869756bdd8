#pragma once
// One prepared statement, finalized when it goes out of scope. Internal to
// the log; failures become ReceiveLogError.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "log/ReceiveLogError.h"
#include "platform/Types.h"

namespace quorvel {

// Corruption and undecryptable pages say the file is damaged; anything else
// is a failed statement.
LogFailure ClassifySqliteError(int code);
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, const char* what);

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, std::string_view utf8);
  SqliteStatement& Bind(int index, const Text& text);

  // True while a row is ready, false when done.
  bool Step();
  void Run();  // steps to the end, for statements that return no rows

  std::int64_t Int(int column) const;
  std::string Utf8(int column) const;
  Text GetText(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs statements with no parameters and no rows.
void ExecSql(sqlite3* db, const char* sql);

}  // namespace quorvel
