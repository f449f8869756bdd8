#pragma once
// Processes: the program's own, and the client's executable.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

struct ProcessEntry {
  std::uint32_t processId = 0;
  Text exeFile;  // file name without folder, as szExeFile (at most 260 characters)
};

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  virtual std::uint32_t GetCurrentProcessId() = 0;
  // The full path of the process's executable, cut to bufferChars - 1
  // characters; empty when the process cannot be opened or the name cannot be
  // read. Asks for the query right only (PROCESS_QUERY_LIMITED_INFORMATION):
  // the program never needs more of the client's process.
  virtual std::optional<Text> GetProcessImagePath(std::uint32_t processId, int bufferChars = 261) = 0;
  // The Toolhelp snapshot of every process, in walk order; none when the
  // snapshot cannot be taken.
  virtual std::optional<std::vector<ProcessEntry>> SnapshotProcesses() = 0;
  // Full path of the running program's own executable.
  virtual Text GetOwnExecutablePath() = 0;
};

}  // namespace quorvel
