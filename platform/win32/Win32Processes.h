#pragma once
// Processes over kernel32: the program's own, the image behind a process id
// (psapi, loaded on first use) and the process list (the system's own query,
// the Toolhelp snapshot where that is missing; both looked up by name).
#include "platform/IProcesses.h"

namespace quorvel::win32 {

class Win32Processes final : public IProcesses {
 public:
  std::uint32_t GetCurrentProcessId() override;
  std::optional<Text> GetProcessImagePath(std::uint32_t processId, int bufferChars = 261) override;
  std::optional<std::vector<ProcessEntry>> SnapshotProcesses() override;
  Text GetOwnExecutablePath() override;
};

}  // namespace quorvel::win32
