/*
 * Puts disk access behind the portable IFileSystem interface. Lookups that may have no answer
 * return an optional, and operations that change the disk report with a bool. The object has no
 * data members, so it carries nothing from one call to the next.
 */
#pragma once
// Files and folders over kernel32.
#include "platform/IFileSystem.h"

namespace quorvel::win32 {

class Win32FileSystem final : public IFileSystem {
 public:
  bool FileExists(const Text& path) override;
  bool DirectoryExists(const Text& path) override;
  std::optional<FileInfo> GetFileInfo(const Text& path) override;
  bool ForceDirectories(const Text& path) override;
  std::optional<std::string> ReadFile(const Text& path) override;
  bool WriteFileAtomic(const Text& path, const std::string& bytes) override;
  bool DeleteFile(const Text& path) override;
  std::vector<Text> ListDirectory(const Text& path) override;
  std::optional<std::uint64_t> FreeBytes(const Text& folder) override;
  bool CanWriteIn(const Text& folder) override;
};

}  // namespace quorvel::win32
