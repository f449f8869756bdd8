/*
 * Reads, writes, lists and tests files and folders through the system's wide-character calls.
 * Small text helpers take paths apart, accepting both kinds of slash. A file is replaced by way of
 * a temporary neighbour, and the test for write access creates a real file. Failures come back as
 * false, nullopt or an empty list.
 */
#include "platform/win32/Win32FileSystem.h"

#include "platform/win32/WinApi.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

Text WithoutTrailingSeparators(Text path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

// C:\data\log gives C:\data, and C:\data gives C: without a separator. A bare name gives an empty
// Text.
Text ParentOf(const Text& path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == Text::npos ? Text() : path.substr(0, cut);
}

// A search handle must be closed with FindClose rather than CloseHandle, and its failure value is
// INVALID_HANDLE_VALUE, not null. Copying is disabled because two owners would close it twice.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Pieces of at most 1 MiB keep the count within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5 when
    // each write is complete. A short write resumes at done, and a write of zero bytes fails so
    // that the loop cannot spin.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

bool Win32FileSystem::FileExists(const Text& path) {
  const DWORD attributes = ::GetFileAttributesW(W(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::DirectoryExists(const Text& path) {
  const DWORD attributes = ::GetFileAttributesW(W(path));
  // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would make a missing path
  // look like a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<FileInfo> Win32FileSystem::GetFileInfo(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return std::nullopt;
  FileInfo info;
  info.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The high half is widened before the shift: high 1 and low 5 make 4294967301 bytes.
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.lastWriteTime = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                                 data.ftLastWriteTime.dwLowDateTime);
  return info;
}

bool Win32FileSystem::ForceDirectories(const Text& path) {
  const Text folder = WithoutTrailingSeparators(path);
  if (folder.empty()) return false;
  if (DirectoryExists(folder)) return true;
  const Text parent = ParentOf(folder);
  // A drive ("C:") or share root that does not exist cannot be created.
  if (!parent.empty() && parent != folder && !(parent.size() == 2 && parent[1] == u':') && !ForceDirectories(parent)) {
    return false;
  }
  if (::CreateDirectoryW(W(folder), nullptr)) return true;
  // Someone else may have created the folder since the check above. That counts as success, but a
  // file of the same name does not.
  return ::GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(folder);
}

std::optional<std::string> Win32FileSystem::ReadFile(const Text& path) {
  UniqueHandle file(::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    // A successful read of zero bytes marks the end, so an empty file gives an empty string. An
    // error midway discards what was read so far.
    if (!::ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr)) return std::nullopt;
    if (got == 0) return content;
    content.append(buffer, got);
  }
}

// The rename stays within the target's folder, since a move to another volume would fail without
// permission to copy. Until it succeeds, the old file keeps its content.
bool Win32FileSystem::WriteFileAtomic(const Text& path, const std::string& bytes) {
  Text folder = ParentOf(path);
  if (folder.empty()) folder.push_back(u'.');
  wchar_t temporary[MAX_PATH + 1] = {};
  // Passing 0 makes the system choose a free name and create the file. Hence CREATE_ALWAYS below,
  // and the deletion on every later failure.
  if (!::GetTempFileNameW(W(folder), L"qv", 0, temporary)) return false;
  bool ok = false;
  {
    // Opened without sharing, so the handle must be closed by the end of this block or the move
    // would be refused.
    UniqueHandle file(::CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ok = file && WriteAll(file.Get(), bytes) && ::FlushFileBuffers(file.Get());
  }
  ok = ok && ::MoveFileExW(temporary, W(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) ::DeleteFileW(temporary);
  return ok;
}

bool Win32FileSystem::DeleteFile(const Text& path) { return ::DeleteFileW(W(path)) != FALSE; }

std::vector<Text> Win32FileSystem::ListDirectory(const Text& path) {
  std::vector<Text> names;
  Text pattern = WithoutTrailingSeparators(path);
  if (pattern.empty() || !IsSeparator(pattern.back())) pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW data{};
  FindHandle find(::FindFirstFileW(W(pattern), &data));
  // A folder that cannot be searched gives the same empty list as one without entries.
  if (!find.Valid()) return names;
  // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
  // next.
  do {
    const Text name = FromW(data.cFileName);
    if (name != u"." && name != u"..") names.push_back(name);
  } while (::FindNextFileW(find.Get(), &data));
  return names;
}

}  // namespace quorvel::win32

namespace quorvel::win32 {

std::optional<std::uint64_t> Win32FileSystem::FreeBytes(const Text& folder) {
  ULARGE_INTEGER available{};
  // A folder, not a root: the quota of a user and a mounted folder count.
  const Text withSeparator = WithoutTrailingSeparators(folder) + u"\\";
  if (!::GetDiskFreeSpaceExW(W(withSeparator), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

bool Win32FileSystem::CanWriteIn(const Text& folder) {
  // The process id separates programs and the counter separates calls within one, so simultaneous
  // probes get different names. CREATE_NEW refuses an existing file instead of emptying it.
  static std::atomic<unsigned> probes{0};
  // Hidden, deleted by the system when closed, so nothing is left even if
  // this process ends between creating and closing it.
  const Text probe = WithoutTrailingSeparators(folder) + u"\\.quorvel-write-test-" +
                     FromW(std::to_wstring(::GetCurrentProcessId()).c_str()) + u"-" + FromW(std::to_wstring(probes++).c_str()) +
                     u".tmp";
  UniqueHandle file(::CreateFileW(W(probe), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr));
  return static_cast<bool>(file);
}

}  // namespace quorvel::win32
