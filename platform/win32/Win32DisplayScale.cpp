// The display-scale and integrity-level parts of Win32Desktop. The per-window
// DPI functions came with Windows 10 (1607); they are looked up at run time,
// and where they are missing every space is the same, as on older systems.
#include "platform/win32/Win32Desktop.h"

#include "platform/win32/WinApi.h"

#include <optional>
#include <vector>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinHandle.h"

namespace quorvel::win32 {

namespace {

// DPI_AWARENESS_CONTEXT values and DPI_AWARENESS, spelled out so that the
// program builds against headers older than the functions.
const auto kContextUnaware = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const auto kContextSystemAware = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
const auto kContextPerMonitor = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));
const auto kContextPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
constexpr int kAwarenessUnaware = 0;
constexpr int kAwarenessSystem = 1;

struct DpiFunctions {
  using GetWindowContext = HANDLE(WINAPI*)(HWND);
  using GetAwareness = int(WINAPI*)(HANDLE);
  using SetThreadContext = HANDLE(WINAPI*)(HANDLE);
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  GetWindowContext getWindowContext = nullptr;
  GetAwareness getAwareness = nullptr;
  SetThreadContext setThreadContext = nullptr;
  GetDpiForWindowFn getDpiForWindow = nullptr;

  bool Complete() const { return getWindowContext && getAwareness && setThreadContext && getDpiForWindow; }
};

template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const DpiFunctions& Dpi() {
  static const DpiFunctions functions = [] {
    DpiFunctions f;
    if (const HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
      f.getWindowContext = Lookup<DpiFunctions::GetWindowContext>(user32, "GetWindowDpiAwarenessContext");
      f.getAwareness = Lookup<DpiFunctions::GetAwareness>(user32, "GetAwarenessFromDpiAwarenessContext");
      f.setThreadContext = Lookup<DpiFunctions::SetThreadContext>(user32, "SetThreadDpiAwarenessContext");
      f.getDpiForWindow = Lookup<DpiFunctions::GetDpiForWindowFn>(user32, "GetDpiForWindow");
    }
    return f;
  }();
  return functions;
}

DpiAwareness FromContext(HANDLE context) {
  switch (Dpi().getAwareness(context)) {
    case kAwarenessUnaware: return DpiAwareness::Unaware;
    case kAwarenessSystem: return DpiAwareness::SystemAware;
    default: return DpiAwareness::PerMonitor;
  }
}

// The integrity level of a process's token (SECURITY_MANDATORY_*_RID); none
// when the token cannot be read.
std::optional<DWORD> IntegrityLevel(HANDLE process) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
  const UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenIntegrityLevel, buffer.data(), size, &size)) return std::nullopt;
  const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
  const PUCHAR count = ::GetSidSubAuthorityCount(label->Label.Sid);
  if (!count || *count == 0) return std::nullopt;
  return *::GetSidSubAuthority(label->Label.Sid, static_cast<DWORD>(*count - 1));
}

}  // namespace

DpiAwareness Win32Desktop::GetWindowDpiAwareness(HWnd window) {
  if (!Dpi().Complete()) return DpiAwareness::PerMonitor;
  const HANDLE context = Dpi().getWindowContext(ToHwnd(window));
  return context ? FromContext(context) : DpiAwareness::PerMonitor;
}

DpiAwareness Win32Desktop::SetThreadDpiAwareness(DpiAwareness awareness) {
  if (!Dpi().Complete()) return DpiAwareness::PerMonitor;
  HANDLE before = nullptr;
  switch (awareness) {
    case DpiAwareness::Unaware: before = Dpi().setThreadContext(kContextUnaware); break;
    case DpiAwareness::SystemAware: before = Dpi().setThreadContext(kContextSystemAware); break;
    case DpiAwareness::PerMonitor:
      before = Dpi().setThreadContext(kContextPerMonitorV2);
      if (!before) before = Dpi().setThreadContext(kContextPerMonitor);
      break;
  }
  return before ? FromContext(before) : DpiAwareness::PerMonitor;
}

int Win32Desktop::GetDpiForWindow(HWnd window) {
  if (!Dpi().Complete()) return GetScreenDpi();
  return static_cast<int>(Dpi().getDpiForWindow(ToHwnd(window)));
}

bool Win32Desktop::RunsWithHigherRights(HWnd window) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(ToHwnd(window), &pid);
  if (pid == 0) return false;
  {
    std::lock_guard lock(refusedMutex_);
    if (refusedProcesses_.count(pid)) return true;
  }
  const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  // A process keeps its integrity level for life: it is read from its token
  // once, and known again by its id and start time (an id may be reused by
  // a later process).
  FILETIME created{}, exited{}, kernel{}, user{};
  const bool timed = ::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) != FALSE;
  const std::uint64_t start = (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
  if (timed) {
    std::lock_guard lock(refusedMutex_);
    const auto known = higherRights_.find(pid);
    if (known != higherRights_.end() && known->second.start == start) return known->second.higher;
  }
  // Ours is read once: this program's token does not change either.
  static const std::optional<DWORD> ours = IntegrityLevel(::GetCurrentProcess());
  const auto theirs = IntegrityLevel(process.Get());
  const bool higher = theirs && ours && *theirs > *ours;
  if (timed && theirs) {
    std::lock_guard lock(refusedMutex_);
    // Bounded: the chat-sized windows of a few processes at a time.
    if (higherRights_.size() >= kHigherRightsKept) higherRights_.clear();
    higherRights_[pid] = KnownRights{start, higher};
  }
  return higher;
}

void Win32Desktop::NotePostRefused(HWnd window) {
  // The system's message filter between integrity levels answers a post it
  // drops with ERROR_ACCESS_DENIED; a process whose token could not be read
  // is known by that answer.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(ToHwnd(window), &pid);
  if (pid == 0) return;
  std::lock_guard lock(refusedMutex_);
  refusedProcesses_.insert(pid);
}

}  // namespace quorvel::win32
