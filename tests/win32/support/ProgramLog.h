#pragma once
// The receive log of a data folder opened as Quorvel.exe opens it: with
// LogPassword from the settings, else the key in ovData.key unwrapped for
// this Windows user (a new log gets one). For suites that write a log before
// the program starts or read what it wrote.
#include <memory>

#include "log/ReceiveLog.h"
#include "platform/Types.h"

namespace quorvel::test {

std::unique_ptr<quorvel::ReceiveLog> OpenLogAsTheProgramDoes(const quorvel::Text& dataFolder, quorvel::ReceiveLog::ClockFn now,
                                                        quorvel::LogOpenMode mode = quorvel::LogOpenMode::CreateIfMissing);

}  // namespace quorvel::test
