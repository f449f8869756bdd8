#pragma once
// An in-memory file system with Windows paths: backslashes or slashes, drive
// letters, names compared without regard to case as Windows compares them
// (FoldPathCase).
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/IFileSystem.h"

namespace quorvel::sim {

class SimFileSystem : public IFileSystem {
 public:
  // Set-up and inspection for tests.
  void AddFile(const Text& path, const std::string& bytes = {});  // creates the folders above
  void AddDirectory(const Text& path);
  void SetFileTime(const Text& path, std::int64_t lastWriteTime);
  void SetTimeSource(std::function<std::int64_t()> now) { now_ = std::move(now); }
  // The next WriteFileAtomic stops after its temporary file, as a crash would.
  void CrashBeforeNextRename() { crashBeforeRename_ = true; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // ReadFile of this existing file fails, as for a file locked by another program.
  void DenyReads(const Text& path);
  // The other program let go of it.
  void AllowReads(const Text& path);
  std::vector<Text> AllPaths();
  // The free space FreeBytes reports (none: cannot be told); 1 TiB at first.
  void SetFreeBytes(std::optional<std::uint64_t> bytes) { freeBytes_ = bytes; }
  // Nothing can be written in this folder or below it, nor a folder made
  // there, as when the user lost the right to; AllowWrites gives it back.
  void DenyWrites(const Text& folder);
  void AllowWrites(const Text& folder);
  // The folder and everything in it are gone, as with a drive taken out.
  void RemoveTree(const Text& folder);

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

  static Text Normalize(const Text& path);  // the comparison key
  static Text ParentOf(const Text& key);

 private:
  struct Entry {
    Text path;  // as first given, for listings
    bool isDirectory = false;
    std::string bytes;
    std::int64_t lastWriteTime = 0;
  };
  bool MakeDirectories(const Text& key, const Text& path);  // lock held
  bool ParentExists(const Text& key);                       // lock held
  std::int64_t Now() { return now_ ? now_() : 0; }

  std::mutex mutex_;
  std::map<Text, Entry> entries_;
  std::function<std::int64_t()> now_;
  bool crashBeforeRename_ = false;
  bool readOnly_ = false;
  std::set<Text> unreadable_;
  std::set<Text> unwritable_;
  std::optional<std::uint64_t> freeBytes_ = std::uint64_t{1} << 40;
  bool WritableAt(const Text& key) const;  // lock held
};

}  // namespace quorvel::sim
