/*
 * Starts and ends child processes, waits with a time limit, and builds text and path values for
 * tests. A ChildProcess owns the two handles that CreateProcessW fills into info_; its other
 * methods work on them until Terminate closes and clears them, which the destructor also does.
 * WaitUntil keeps the calling thread's message queue moving between polls. TempPath builds on
 * UniqueName, whose counter is shared by the whole process.
 */
#include "Win32TestSupport.h"

#include <string>

namespace quorvel::test {

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::Start(const std::wstring& program, const std::wstring& arguments, bool suspended) {
  // CreateProcessW may write into its command line, so it gets a local, modifiable buffer. The
  // quotes keep a program path with blanks together as the first argument.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &info_) != FALSE;
}

void ChildProcess::Resume() {
  if (info_.hThread) ::ResumeThread(info_.hThread);
}

bool ChildProcess::WaitForExit(DWORD timeoutMs) {
  return info_.hProcess && ::WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (info_.hProcess) ::GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void ChildProcess::Terminate() {
  // The zero wait asks whether the process still runs, so one that has ended is not terminated
  // again. Clearing info_ at the end makes a second call do nothing.
  if (info_.hProcess) {
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(info_.hProcess, 1);
      ::WaitForSingleObject(info_.hProcess, 5000);
    }
    ::CloseHandle(info_.hProcess);
  }
  if (info_.hThread) ::CloseHandle(info_.hThread);
  info_ = PROCESS_INFORMATION{};
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (condition()) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms. The condition gets one last try at the limit.
    if (::GetTickCount() - start >= timeoutMs) return condition();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

std::wstring Widen(const char* text) {
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  // With length -1 the count includes the terminator: "ab" gives 3, so the string holds 2
  // characters. Empty or failed conversions give an empty string.
  std::wstring wide(count > 0 ? count - 1 : 0, L'\0');
  if (count > 1) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), count);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(count > 0 ? count - 1 : 0, '\0');
  if (count > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

namespace {

std::wstring WindowsPath(const char* path) {
  std::wstring wide = Widen(path);
  for (auto& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

}  // namespace

std::wstring RecorderExe() { return WindowsPath(QV_TEST_RECORDER_EXE); }
std::wstring QuorvelExe() { return WindowsPath(QV_TEST_QUORVEL_EXE); }

std::wstring UniqueName(const std::wstring& stem) {
  static LONG counter = 0;
  // Wine hands out small process ids again from one run to the next; the
  // tick count tells the runs apart.
  std::wstring name = stem;
  // For stem "box" in process 40, the first call at tick 9000 gives "box-40-1-9000".
  for (const auto part : {static_cast<unsigned long long>(::GetCurrentProcessId()),
                          static_cast<unsigned long long>(::InterlockedIncrement(&counter)),
                          static_cast<unsigned long long>(::GetTickCount64())}) {
    name += L'-';
    name += std::to_wstring(part);
  }
  return name;
}

std::wstring TempPath(const std::wstring& stem) {
  wchar_t folder[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + UniqueName(stem);
}

}  // namespace quorvel::test
