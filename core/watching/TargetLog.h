#pragma once
// What the save stage and the completion watcher need of the receive log.
// Wired at start-up to the program's receive log, which keeps a failing
// statement for when the log answers again; a log that raises ends the
// thread's work there. IDs below 0 are rows still waiting to be written.
#include <cstdint>

#include "platform/Types.h"

namespace quorvel {

class ITargetLog {
 public:
  virtual ~ITargetLog() = default;
  // Path and File of the row with this ID; an ID of no row changes nothing.
  virtual void SetTarget(std::int32_t id, const Text& path, const Text& file) = 0;
  // State 1 for the row with this ID (callers pass IDs above 0 only).
  virtual void MarkReceived(std::int32_t id) = 0;
  // The same, told the moment the file was received: the day it counts for
  // in "今日接收数量", kept as it is however late the statement is written
  // (a log that held it meanwhile). A log that keeps no such moment marks
  // the row only.
  virtual void MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt) {
    (void)receivedAt;
    MarkReceived(id);
  }
  // The row's offer failed: how many tries so far, whether it is given up for
  // this run, and why, for the user to read. An ID of no row changes nothing.
  virtual void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) = 0;
  // Something the user should know about the row that is no failure of its
  // offer (the file could not be marked, a reply was not sent): added to the
  // row's reason, its tries and state unchanged. A log that keeps no notes
  // ignores it.
  virtual void AddNote(std::int32_t id, const Text& note) {
    (void)id;
    (void)note;
  }
};

}  // namespace quorvel
