#pragma once
// Why the receive log did not open, in the terms of the notice the main
// window shows (core/form/ReceiveLogNotice.h).
#include <optional>

#include "core/form/ReceiveLogNotice.h"
#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"

namespace quorvel {

// None while the log is open. logFile: the file as the user knows it.
inline std::optional<LogOpenFailure> OpenFailureOf(const ReceiveLog& log, const Text& logFile) {
  if (log.IsOpen()) return std::nullopt;
  LogOpenFailure failure;
  const LogFailure kind = log.Failure();
  failure.problem = kind == LogFailure::Damaged || kind == LogFailure::WrongPassword ? LogProblem::Unreadable
                                                                                   : LogProblem::Unavailable;
  failure.file = logFile;
  failure.detail = Utf8ToText(log.FailureMessage());
  return failure;
}

}  // namespace quorvel
