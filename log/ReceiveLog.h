#pragma once
// The receive log: one encrypted SQLite file "ovData.dll" in the data folder,
// one row per file offer that the system began to accept.
//
// Every operation takes logLock_ for its whole use of the connection and for
// nothing else: it is the innermost lock, and no callback runs while it is
// held. On a log that is not open every operation returns 0 or an empty
// result and changes nothing. A failing statement raises ReceiveLogError.
//
// The main window stands on it: it opens the log with Open; its refresh of
// the records shows ReceivedCount, CountToday and the rows on screen
// (ReadReceivedRows / ReadRowsBefore), so a refresh after one completed file
// reads one screen, not the whole list; its "clear" button runs Clear.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "log/ReceiveLogError.h"
#include "log/ReceiveRow.h"
#include "platform/IClock.h"
#include "platform/Types.h"

struct sqlite3;

namespace quorvel {

enum class LogOpenMode {
  CreateIfMissing,  // the program: creates the file and its tables
  ExistingOnly,     // never create or change the schema
  ReadOnly,         // readers such as quorvel-log: an existing log, opened for reading only
};

enum class RowScope {
  Received,    // State 1
  Unfinished,  // pending, under way, failed or given up
  All,
};

class ReceiveLog {
 public:
  using ClockFn = std::function<LocalTime()>;

  // Never null. When opening fails the log is closed and Failure() and
  // FailureMessage() say why; the message never contains the password.
  static std::unique_ptr<ReceiveLog> Open(const Text& dataFolder, const std::string& password, ClockFn now,
                                          LogOpenMode mode = LogOpenMode::CreateIfMissing);
  static std::unique_ptr<ReceiveLog> Open(const Text& dataFolder, const std::string& password, IClock& clock,
                                          LogOpenMode mode = LogOpenMode::CreateIfMissing);

  // A closed log that stamps rows with now once it opens (TryOpen).
  static std::unique_ptr<ReceiveLog> Closed(ClockFn now);

  ReceiveLog();  // a closed log
  ~ReceiveLog();
  ReceiveLog(const ReceiveLog&) = delete;
  ReceiveLog& operator=(const ReceiveLog&) = delete;

  bool IsOpen() const;
  LogFailure Failure() const { return failure_; }
  const std::string& FailureMessage() const { return failureMessage_; }

  // A log that did not open, opened again in place, so that everyone who
  // holds this object sees the file once it opens (the other program let go
  // of it). True when it is open.
  bool OpenAgain(const Text& dataFolder, const std::string& password);
  // A log that did not open because its file cannot be read: the file and its
  // companions ("-wal", "-shm") are kept, unchanged, under asideName in the
  // same folder, and a fresh log is opened in their place. Nothing is renamed
  // over an existing file. True when the fresh log is open; otherwise the old
  // files stay where they were and Failure() says why.
  bool SetAsideAndOpenFresh(const Text& dataFolder, const std::string& password, const Text& asideName);
  // The moving half of SetAsideAndOpenFresh: the log stays closed. True when
  // the files were moved; otherwise Failure() says why.
  bool SetAside(const Text& dataFolder, const Text& asideName);
  // A closed log opened with this key and mode; true when it is open.
  // OpenAgain is this with CreateIfMissing.
  bool TryOpen(const Text& dataFolder, const std::string& key, LogOpenMode mode);
  // A closed log's failure told in other words (the message only).
  void ExplainFailure(std::string message);

  // The open log encrypted with another key from now on, every page
  // rewritten in one transaction; false (and the old key kept) on failure.
  bool ChangeKey(const std::string& key);
  // A copy of the open log's file, with everything committed in it, as file
  // (which must not exist); false when it could not be made, as while a
  // reader holds the write-ahead log.
  bool CopyTo(const Text& file);

  // A new row in State 0 stamped with the clock's current time; its ID.
  std::int32_t InsertOffer(const Text& qq, const Text& nick, const Text& name);
  // The same, stamped with the moment the offer was found.
  std::int32_t InsertOfferAt(const Text& qq, const Text& nick, const Text& name, const LocalTime& foundAt);
  // The newest row with this QQ and Name whose File is set.
  EarlierTarget FindEarlierTarget(const Text& qq, const Text& name);
  // The rows a resumed transfer of this chat may belong to: not received,
  // with a target, of this QQ, nick and name; newest first, at most limit.
  std::vector<EarlierTarget> FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name, int limit);
  void SetTarget(std::int32_t id, const Text& path, const Text& file);
  // State 1, and the moment the file was received, which the day's count
  // goes by (RevFileReceived); MarkReceived takes the clock's time.
  void MarkReceived(std::int32_t id);
  void MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt);
  // The offer of row id failed: its tries so far, whether it is given up for
  // the run, and the reason shown to the user. The RevFile row is unchanged.
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason);
  // A note on row id that is no failure of its offer: added to the reason of
  // its tries ("；" between notes), tries and given-up unchanged; the RevFile
  // row is unchanged.
  void AddNote(std::int32_t id, const Text& note);
  // Removes every row, received or not; numbering starts at 1 again. Unlike
  // the other operations it is asked for by the user, but on a closed log it
  // does nothing all the same: there is no second way to open the file.
  void Clear();

  // Received rows stamped from today's midnight up to now.
  std::int32_t CountToday();
  // Received rows in all; kept up to date by this object, so it costs nothing.
  std::int32_t ReceivedCount();
  // Received rows newest first, by position: what a virtual list view shows
  // at rows offset .. offset+count-1. A position is found through counts of
  // the rows of each block of IDs that this object keeps (counted once, at
  // the first read), so any page costs about one page, wherever it lies;
  // CountRows reads the same counts.
  std::vector<ReceiveRow> ReadReceivedRows(std::int32_t offset, std::int32_t count);
  std::vector<ReceiveRow> ReadRows(RowScope scope, std::int32_t offset, std::int32_t count);
  std::int32_t CountRows(RowScope scope);
  // Rows newest first whose ID is below beforeId: the next page after a row
  // already shown, at the same cost wherever it lies.
  std::vector<ReceiveRow> ReadRowsBefore(RowScope scope, std::int64_t beforeId, std::int32_t count);
  // Every row newest first, read in pages; fn runs without logLock_ held.
  void ForEachRow(RowScope scope, const std::function<void(const ReceiveRow&)>& fn);
  // The rows stamped from hours before now up to now (by their iDate text),
  // newest first; fn runs without logLock_ held. Reads the rows of that
  // window only, through the date index: what a client's end looks through
  // (the day before, in which an offer's row may be taken over) costs a day's
  // rows, not the whole log.
  void ForEachRecentRow(RowScope scope, const LocalTime& now, int hours,
                        const std::function<void(const ReceiveRow&)>& fn);
  // SQLite's integrity check: "ok" or the problems found; empty when closed.
  std::string CheckIntegrity();

 private:
  void OpenFile(const Text& dataFolder, const std::string& password, LogOpenMode mode);
  void Fail(LogFailure failure, std::string message);
  std::int32_t CountReceivedLocked();
  std::string RowQueryLocked(RowScope scope, const char* rest, bool byIdOnly = true) const;
  // The position counts: built once from the file, then kept by the writes.
  void BuildPositionsLocked();
  void CountedLocked(std::int64_t id, int unfinished, int received);
  std::int32_t ScopeCountLocked(RowScope scope);
  // The ID of the row at position (newest first) of scope; none when the
  // counts do not match the file.
  std::optional<std::int64_t> IdAtPositionLocked(RowScope scope, std::int32_t position);

  struct BlockCount {
    std::int32_t received = 0;
    std::int32_t unfinished = 0;
  };
  struct Positions {
    bool built = false;
    std::vector<BlockCount> blocks;  // by ID >> kBlockBits
    std::int32_t unfinished = 0;
  };

  mutable std::mutex logLock_;
  sqlite3* db_ = nullptr;
  ClockFn now_;
  std::int32_t receivedCount_ = 0;
  Positions positions_;
  bool hasTries_ = false;  // the log has the table of tries
  bool hasReceivedAt_ = false;  // the log has the table of received moments
  LogFailure failure_ = LogFailure::None;
  std::string failureMessage_;
};

}  // namespace quorvel
