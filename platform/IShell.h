#pragma once
// Environment, shell folders, opening documents and ending the session.
#include <cstdint>
#include <optional>

#include "platform/Types.h"

namespace quorvel {

class IShell {
 public:
  virtual ~IShell() = default;
  virtual Text GetEnvironmentVariable(const Text& name) = 0;
  // SHGetSpecialFolderLocation(CSIDL_DESKTOP) + SHGetPathFromIDListW; none when
  // the shell gives no path.
  virtual std::optional<Text> GetShellDesktopPath() = 0;
  // ShellExecuteW with "open".
  virtual bool ShellOpen(const Text& path) = 0;
  // The file's folder in Explorer with the file selected
  // (SHOpenFolderAndSelectItems); the file itself is not opened.
  virtual bool ShowInFolder(const Text& file) = 0;
  // Whether the system counts the file's type as a risk to open
  // (AssocIsDangerous: its built-in list and the types marked always unsafe).
  virtual bool IsDangerousFileType(const Text& fileName) = 0;
  // SE_SHUTDOWN_NAME enabled on the process token.
  virtual bool EnableShutdownPrivilege() = 0;
  virtual bool ExitWindowsEx(std::uint32_t flags) = 0;
};

}  // namespace quorvel
