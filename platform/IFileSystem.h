#pragma once
// Files and folders, addressed by Windows paths (backslashes, drive letters,
// case-insensitive) on every platform.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

struct FileInfo {
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::int64_t lastWriteTime = 0;  // 100 ns units, as FILETIME
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  virtual bool FileExists(const Text& path) = 0;       // an existing file, not a folder
  virtual bool DirectoryExists(const Text& path) = 0;  // an existing folder
  virtual std::optional<FileInfo> GetFileInfo(const Text& path) = 0;
  virtual bool ForceDirectories(const Text& path) = 0;  // creates every missing level
  virtual std::optional<std::string> ReadFile(const Text& path) = 0;
  // Replaces the file whole or not at all: written to a temporary file in the
  // same folder, flushed, then renamed over the target.
  virtual bool WriteFileAtomic(const Text& path, const std::string& bytes) = 0;
  virtual bool DeleteFile(const Text& path) = 0;
  // Names (without folder) of the entries of a folder, "." and ".." left out.
  virtual std::vector<Text> ListDirectory(const Text& path) = 0;
  // Bytes this user may still write on the volume of an existing folder;
  // none when the system cannot tell.
  virtual std::optional<std::uint64_t> FreeBytes(const Text& folder) = 0;
  // Whether a new file can be written in this existing folder: a file is
  // created there and gone again at once.
  virtual bool CanWriteIn(const Text& folder) = 0;
};

}  // namespace quorvel
