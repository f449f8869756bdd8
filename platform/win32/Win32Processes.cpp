#include "platform/win32/Win32Processes.h"

#include "platform/win32/WinApi.h"

#include <winternl.h>

#include <atomic>
#include <cstring>
#include <cstddef>
#include <vector>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

// The client's process is only ever asked for its image name: the query
// right is all the program opens it with.
constexpr DWORD kQueryRight = PROCESS_QUERY_LIMITED_INFORMATION;

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using ProcessWalkFn = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32W);

template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

struct Toolhelp {
  CreateSnapshotFn createSnapshot = nullptr;
  ProcessWalkFn first = nullptr;
  ProcessWalkFn next = nullptr;
};

// Looked up once, whichever thread asks first; the values are the same either way.
const Toolhelp& ToolhelpEntries() {
  static const Toolhelp entries = [] {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    Toolhelp t;
    t.createSnapshot = Lookup<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    t.first = Lookup<ProcessWalkFn>(kernel, "Process32FirstW");
    t.next = Lookup<ProcessWalkFn>(kernel, "Process32NextW");
    return t;
  }();
  return entries;
}

using QuerySystemFn = LONG(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);

QuerySystemFn QuerySystemEntry() {
  static const QuerySystemFn entry =
      Lookup<QuerySystemFn>(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
  return entry;
}

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The size the last list took, so that the next one is asked for once.
std::atomic<ULONG> lastListBytes{64 * 1024};

// The process list in one call to the system. The Toolhelp snapshot asks the
// same list twice and maps its section again for every entry read, which on
// a scan every few seconds costs more than the rest of the scan together.
std::optional<std::vector<ProcessEntry>> QueryProcessList() {
  const QuerySystemFn query = QuerySystemEntry();
  if (!query) return std::nullopt;
  ULONG bytes = lastListBytes.load();
  std::vector<std::byte> buffer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    buffer.resize(bytes);
    ULONG needed = 0;
    const LONG status = query(SystemProcessInformation, buffer.data(), bytes, &needed);
    if (status == kInfoLengthMismatch) {
      // Processes may start between the calls: a little more than asked.
      bytes = (needed > bytes ? needed : bytes * 2) + 16 * 1024;
      continue;
    }
    if (status < 0) return std::nullopt;
    lastListBytes = bytes;
    std::vector<ProcessEntry> processes;
    for (std::size_t offset = 0;;) {
      SYSTEM_PROCESS_INFORMATION info;
      std::memcpy(&info, buffer.data() + offset, sizeof(info));
      Text name;
      if (info.ImageName.Buffer && info.ImageName.Length > 0)
        name = FromW(info.ImageName.Buffer, info.ImageName.Length / sizeof(wchar_t));
      processes.push_back(
          ProcessEntry{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info.UniqueProcessId)), name});
      if (info.NextEntryOffset == 0) break;
      offset += info.NextEntryOffset;
      if (offset + sizeof(info) > buffer.size()) break;
    }
    return processes;
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t Win32Processes::GetCurrentProcessId() { return ::GetCurrentProcessId(); }

std::optional<Text> Win32Processes::GetProcessImagePath(std::uint32_t processId, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  // GetModuleFileNameEx would read the process's memory and needs the rights
  // to do so; QueryFullProcessImageName asks the system and needs the
  // limited query right alone.
  UniqueHandle process(::OpenProcess(kQueryRight, FALSE, processId));
  if (!process) return std::nullopt;
  std::vector<wchar_t> buffer(32768, L'\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!::QueryFullProcessImageNameW(process.Get(), 0, buffer.data(), &size) || size == 0) return std::nullopt;
  const Text path = FromW(buffer.data(), size);
  return path.substr(0, static_cast<std::size_t>(bufferChars) - 1);
}

std::optional<std::vector<ProcessEntry>> Win32Processes::SnapshotProcesses() {
  if (auto processes = QueryProcessList()) return processes;
  const Toolhelp& toolhelp = ToolhelpEntries();
  if (!toolhelp.createSnapshot || !toolhelp.first || !toolhelp.next) return std::nullopt;
  UniqueHandle snapshot(toolhelp.createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return std::nullopt;
  std::vector<ProcessEntry> processes;
  PROCESSENTRY32W entry{};
  // The size of this build's structure (568 bytes on x64, 556 on x86); the
  // system refuses a smaller one.
  entry.dwSize = sizeof(entry);
  for (BOOL ok = toolhelp.first(snapshot.Get(), &entry); ok; ok = toolhelp.next(snapshot.Get(), &entry)) {
    entry.szExeFile[MAX_PATH - 1] = L'\0';
    processes.push_back(ProcessEntry{entry.th32ProcessID, FromW(entry.szExeFile)});
  }
  return processes;
}

Text Win32Processes::GetOwnExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return Text();
    if (got < buffer.size()) return FromW(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quorvel::win32
