#pragma once
// What the main window tells the user when the receive log did not open at
// start, and the remedy it offers. The file is never changed: one that cannot
// be read (damaged, not a receive log, another password) is kept under a new
// name beside a fresh log, on the user's answer; one that another program
// holds is tried again when the user says so. Until then files are received
// all the same, without rows.
#include "platform/Types.h"

namespace quorvel {

enum class LogProblem {
  Unreadable,   // opening it again will not help
  Unavailable,  // held by another program, or its folder cannot be reached: it may open later
};

struct LogOpenFailure {
  LogProblem problem = LogProblem::Unreadable;
  Text file;    // the log file, full path
  Text detail;  // what the database layer said
};

// The name, in the same folder, that the log file at logPath is kept under:
// "...\ovData.dll" becomes "ovData.dll.20261215-090000.old".
Text AsideLogName(const Text& logPath, const LocalTime& now);
// Asked with Yes and No: Yes keeps the file as asideName and starts a fresh log.
Text UnreadableLogNotice(const LogOpenFailure& failure, const Text& asideName);
// Asked with Retry and Cancel.
Text UnavailableLogNotice(const LogOpenFailure& failure);

}  // namespace quorvel
