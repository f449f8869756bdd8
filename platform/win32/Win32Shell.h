#pragma once
// Environment, shell folders, documents and the end of the session, over
// kernel32, shell32, shlwapi and advapi32.
#include "platform/IShell.h"

namespace quorvel::win32 {

class Win32Shell final : public IShell {
 public:
  Text GetEnvironmentVariable(const Text& name) override;
  std::optional<Text> GetShellDesktopPath() override;
  bool ShellOpen(const Text& path) override;
  bool ShowInFolder(const Text& file) override;
  bool IsDangerousFileType(const Text& fileName) override;
  bool EnableShutdownPrivilege() override;
  bool ExitWindowsEx(std::uint32_t flags) override;
};

}  // namespace quorvel::win32
