#pragma once
// What the user is told when rows waiting for the receive log could not be
// written at an orderly exit (log/QueuedLogPorts.h): lost with the program
// unless the log takes them before it ends.
#include <cstddef>

#include "platform/Types.h"

namespace quorvel {

// The question at 退出 or the window's close, Yes ending the program all
// the same; No keeps it running, so the rows are tried again at the next exit.
Text UnwrittenRowsQuestion(std::size_t rows);
// The tray's note when the session ends (a scheduled shutdown, a logoff):
// nobody may be there to answer, and nothing may hold the shutdown up.
Text UnwrittenRowsAtSessionEnd(std::size_t rows);

}  // namespace quorvel
