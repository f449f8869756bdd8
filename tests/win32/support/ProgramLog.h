#pragma once
// The receive log of a data folder opened as Quorvel.exe opens it: with
// LogPassword from the settings, else the key in ovData.key unwrapped for
// this Windows user (a new log gets one). For suites that write a log before
// the program starts or read what it wrote.
#include <memory>

#include "log/ReceiveLog.h"
#include "platform/Types.h"

namespace qvtest {

std::unique_ptr<qv::ReceiveLog> OpenLogAsTheProgramDoes(const qv::Text& dataFolder, qv::ReceiveLog::ClockFn now,
                                                        qv::LogOpenMode mode = qv::LogOpenMode::CreateIfMissing);

}  // namespace qvtest
