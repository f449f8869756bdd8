#pragma once
// Child processes, bounded waits and paths for the tests that run under Wine.
#include <functional>
#include <string>

#include "platform/win32/WinApi.h"

namespace quorvel::test {

// A program started by a test; ended by its handle when the test is done.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // suspended: the first thread waits for Resume().
  bool Start(const std::wstring& program, const std::wstring& arguments, bool suspended = false);
  void Resume();
  // True when the process ended within timeoutMs.
  bool WaitForExit(DWORD timeoutMs);
  DWORD ExitCode() const;
  DWORD Id() const { return info_.dwProcessId; }
  void Terminate();

 private:
  PROCESS_INFORMATION info_{};
};

// Polls condition every few milliseconds, dispatching this thread's messages,
// until it holds or timeoutMs has passed. Returns the condition's last value.
// The wait ends as soon as the condition holds: timeoutMs only bounds a hang,
// so it is generous for a desktop that is busy with other work.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000);

std::wstring Widen(const char* text);
// UTF-8, for failure messages.
std::string Narrow(const std::wstring& text);
std::wstring RecorderExe();
std::wstring QuorvelExe();
// stem followed by this process's id and a number of its own: no other test
// process on the desktop, now or in an earlier run, uses it.
std::wstring UniqueName(const std::wstring& stem);
// A fresh path in the temporary folder; nothing is created there.
std::wstring TempPath(const std::wstring& stem);

}  // namespace quorvel::test
