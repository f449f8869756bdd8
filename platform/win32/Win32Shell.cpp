/*
 * Answers questions about the environment, the desktop folder and file types, opens documents and
 * folders through the shell, and ends the session. The methods share no state in the object, but
 * EnableShutdownPrivilege changes the token of the whole process, and ExitWindowsEx needs that
 * privilege for a shutdown or restart. Failures come back as an empty text, an empty optional or
 * false.
 */
#include "platform/win32/Win32Shell.h"

#include "platform/win32/WinApi.h"

#include <shlwapi.h>

#include <vector>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

// Owns an item list that the shell allocated and frees it with CoTaskMemFree, which accepts null.
// Receive hands out the raw slot, so use it once per object: a second fill would lose the first
// list.
class ItemIdList {
 public:
  ItemIdList() = default;
  ~ItemIdList() { ::CoTaskMemFree(pidl_); }
  ItemIdList(const ItemIdList&) = delete;
  ItemIdList& operator=(const ItemIdList&) = delete;
  PIDLIST_ABSOLUTE* Receive() { return &pidl_; }
  PCIDLIST_ABSOLUTE Get() const { return pidl_; }

 private:
  PIDLIST_ABSOLUTE pidl_ = nullptr;
};

}  // namespace

Text Win32Shell::GetEnvironmentVariable(const Text& name) {
  const DWORD needed = ::GetEnvironmentVariableW(W(name), nullptr, 0);
  if (needed == 0) return Text();
  std::vector<wchar_t> buffer(needed, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(W(name), buffer.data(), needed);
  // The first size counts the terminating zero and the second does not, so a result as large as
  // the buffer means the variable grew in between. An empty variable gives the same result as a
  // missing one.
  if (got == 0 || got >= needed) return Text();
  return FromW(buffer.data(), got);
}

std::optional<Text> Win32Shell::GetShellDesktopPath() {
  ItemIdList desktop;
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop.Receive())) || !desktop.Get()) {
    return std::nullopt;
  }
  wchar_t path[MAX_PATH + 1] = {};
  if (!::SHGetPathFromIDListW(desktop.Get(), path) || path[0] == L'\0') return std::nullopt;
  return FromW(path);
}

bool Win32Shell::ShellOpen(const Text& path) {
  const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", W(path), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success as a value above 32; smaller ones are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool Win32Shell::ShowInFolder(const Text& file) {
  ItemIdList item;
  if (SUCCEEDED(::SHParseDisplayName(W(file), nullptr, item.Receive(), 0, nullptr)) && item.Get() &&
      SUCCEEDED(::SHOpenFolderAndSelectItems(item.Get(), 0, nullptr, 0)))
    return true;
  // Without a shell that selects, the folder alone: explored, so that no
  // association of its name comes into play, and never the file itself.
  const auto slash = file.find_last_of(u"\\/");
  if (slash == Text::npos) return false;
  // Without its last backslash, which the shell's command line would take
  // for an escaped quote; a drive's root keeps it.
  const Text folder = file.substr(0, slash == 2 ? slash + 1 : slash);
  const HINSTANCE result = ::ShellExecuteW(nullptr, L"explore", W(folder), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool Win32Shell::IsDangerousFileType(const Text& fileName) {
  const auto slash = fileName.find_last_of(u"\\/");
  const auto dot = fileName.find_last_of(u'.');
  // A dot before the last slash belongs to a folder: C:\v1.2\readme has no extension and gives
  // false.
  if (dot == Text::npos || (slash != Text::npos && dot < slash)) return false;
  return ::AssocIsDangerous(W(fileName.substr(dot))) != FALSE;
}

bool Win32Shell::EnableShutdownPrivilege() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  UniqueHandle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return false;
  // Succeeds even when the privilege is not held; only the last error tells.
  if (!::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
  // Evaluated before the token's handle is closed, so no other call can replace the error first.
  return ::GetLastError() == ERROR_SUCCESS;
}

bool Win32Shell::ExitWindowsEx(std::uint32_t flags) { return ::ExitWindowsEx(flags, 0) != FALSE; }

}  // namespace quorvel::win32
