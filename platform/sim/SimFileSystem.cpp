/*
 * Keeps files and folders in one map keyed by normalized path, while each entry holds the path as
 * it was given. The methods that use the map take the mutex once and then call helpers that expect
 * it to be held; std::mutex is not recursive, so a helper must not lock again or call a locking
 * method. Drive roots count as existing folders without needing an entry. Set-up calls bypass the
 * write restrictions that the program's own writes meet.
 */
#include "platform/sim/SimFileSystem.h"

#include "platform/PathCase.h"
#include "platform/TextUtil.h"

namespace quorvel::sim {

// Every lookup must go through this key, or one file could be stored twice. Slashes become
// backslashes and trailing ones go, so "C:/Data/" and "C:\Data" share a key. Stripping stops at
// three characters to keep "C:\" whole, and a bare "C:" gains its backslash to match it.
Text SimFileSystem::Normalize(const Text& path) {
  Text key = FoldPathCase(path);
  for (auto& c : key)
    if (c == u'/') c = u'\\';
  while (key.size() > 3 && key.back() == u'\\') key.pop_back();
  if (key.size() == 2 && key[1] == u':') key.push_back(u'\\');
  return key;
}

// Expects a normalized key. "C:\A\B" gives "C:\A", and "C:\A" gives "C:\" because the backslash
// cut off after the colon is put back. A root or a name without a backslash gives an empty text,
// which callers take as no parent.
Text SimFileSystem::ParentOf(const Text& key) {
  if (key.size() <= 3) return {};  // a drive root has no parent
  const auto pos = key.find_last_of(u'\\');
  if (pos == Text::npos) return {};
  Text parent = key.substr(0, pos);
  if (parent.size() == 2 && parent[1] == u':') parent.push_back(u'\\');
  return parent;
}

static bool IsDriveRoot(const Text& key) { return key.size() == 3 && key[1] == u':' && key[2] == u'\\'; }

bool SimFileSystem::ParentExists(const Text& key) {
  const Text parent = ParentOf(key);
  if (parent.empty()) return false;
  if (IsDriveRoot(parent)) return true;
  auto it = entries_.find(parent);
  return it != entries_.end() && it->second.isDirectory;
}

// Climbs by recursion to a drive root or an existing entry and creates the folders on the way
// back, so a parent is stored before its child: "C:\A\B" stores C:\A, then C:\A\B. A file in the
// way, or a path without a drive root, makes it fail.
bool SimFileSystem::MakeDirectories(const Text& key, const Text& path) {
  if (key.empty()) return false;
  if (IsDriveRoot(key)) return true;
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second.isDirectory;
  const Text parent = ParentOf(key);
  if (parent.empty()) return false;
  const auto cut = path.find_last_of(u"\\/");
  if (!MakeDirectories(parent, cut == Text::npos ? Text{} : path.substr(0, cut))) return false;
  entries_[key] = Entry{path, true, {}, Now()};
  return true;
}

void SimFileSystem::AddFile(const Text& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(path);
  const auto cut = path.find_last_of(u"\\/");
  MakeDirectories(ParentOf(key), cut == Text::npos ? Text{} : path.substr(0, cut));
  // Replaces an entry already there, and consults neither readOnly_ nor unwritable_, so a test can
  // add files to a system it has made read-only.
  entries_[key] = Entry{path, false, bytes, Now()};
}

void SimFileSystem::AddDirectory(const Text& path) {
  std::lock_guard lock(mutex_);
  MakeDirectories(Normalize(path), path);
}

void SimFileSystem::SetFileTime(const Text& path, std::int64_t lastWriteTime) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(Normalize(path)); it != entries_.end()) it->second.lastWriteTime = lastWriteTime;
}

void SimFileSystem::DenyReads(const Text& path) {
  std::lock_guard lock(mutex_);
  unreadable_.insert(Normalize(path));
}

void SimFileSystem::AllowReads(const Text& path) {
  std::lock_guard lock(mutex_);
  unreadable_.erase(Normalize(path));
}

std::vector<Text> SimFileSystem::AllPaths() {
  std::lock_guard lock(mutex_);
  std::vector<Text> out;
  for (const auto& [key, e] : entries_) out.push_back(e.path);
  return out;
}

bool SimFileSystem::FileExists(const Text& path) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Normalize(path));
  return it != entries_.end() && !it->second.isDirectory;
}

bool SimFileSystem::DirectoryExists(const Text& path) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(path);
  if (IsDriveRoot(key)) return true;
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.isDirectory;
}

std::optional<FileInfo> SimFileSystem::GetFileInfo(const Text& path) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Normalize(path));
  if (it == entries_.end()) return std::nullopt;
  return FileInfo{it->second.isDirectory, it->second.bytes.size(), it->second.lastWriteTime};
}

bool SimFileSystem::ForceDirectories(const Text& path) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(path);
  if (readOnly_) return false;
  if (!WritableAt(key)) {
    // A folder that stands may be named; none can be made.
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.isDirectory;
  }
  return MakeDirectories(key, path);
}

// A denied folder covers itself and what lies below it. The character after the prefix must be a
// backslash, so denying "C:\Data" leaves "C:\Database" writable; a denied root such as "C:\"
// already ends in one.
bool SimFileSystem::WritableAt(const Text& key) const {
  for (const Text& denied : unwritable_)
    if (key == denied || (key.size() > denied.size() && key.starts_with(denied) &&
                          (denied.back() == u'\\' || key[denied.size()] == u'\\')))
      return false;
  return true;
}

void SimFileSystem::DenyWrites(const Text& folder) {
  std::lock_guard lock(mutex_);
  unwritable_.insert(Normalize(folder));
}

void SimFileSystem::AllowWrites(const Text& folder) {
  std::lock_guard lock(mutex_);
  unwritable_.erase(Normalize(folder));
}

void SimFileSystem::RemoveTree(const Text& folder) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(folder);
  // The same boundary test as in WritableAt: removing "C:\Data" takes "C:\Data\x" and leaves
  // "C:\Database".
  std::erase_if(entries_, [&key](const auto& entry) {
    const Text& k = entry.first;
    return k == key || (k.size() > key.size() && k.starts_with(key) && k[key.size()] == u'\\');
  });
}

std::optional<std::uint64_t> SimFileSystem::FreeBytes(const Text& folder) {
  std::lock_guard lock(mutex_);
  (void)folder;
  return freeBytes_;
}

bool SimFileSystem::CanWriteIn(const Text& folder) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(folder);
  auto it = entries_.find(key);
  const bool exists = (it != entries_.end() && it->second.isDirectory) || IsDriveRoot(key);
  return exists && !readOnly_ && WritableAt(key);
}

std::optional<std::string> SimFileSystem::ReadFile(const Text& path) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Normalize(path));
  // Only reading looks at unreadable_; the file still exists and still reports its size and time.
  if (it == entries_.end() || it->second.isDirectory || unreadable_.contains(it->first)) return std::nullopt;
  return it->second.bytes;
}

bool SimFileSystem::WriteFileAtomic(const Text& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(path);
  if (readOnly_ || !ParentExists(key) || !WritableAt(key)) return false;
  auto existing = entries_.find(key);
  if (existing != entries_.end() && existing->second.isDirectory) return false;
  const Text tempPath = path + u".tmp~";
  // The new bytes go to a temporary entry first, so a simulated crash leaves the target with its
  // old content and the temporary file visible in listings.
  entries_[Normalize(tempPath)] = Entry{tempPath, false, bytes, Now()};
  if (crashBeforeRename_) {
    // Cleared at once, so just one write fails and a retry can succeed.
    crashBeforeRename_ = false;
    return false;
  }
  entries_.erase(Normalize(tempPath));
  // Changing other entries of a std::map leaves existing valid, so an overwritten file keeps the
  // spelling it was first stored with.
  entries_[key] = Entry{existing != entries_.end() ? existing->second.path : path, false, bytes, Now()};
  return true;
}

bool SimFileSystem::DeleteFile(const Text& path) {
  std::lock_guard lock(mutex_);
  if (readOnly_) return false;
  auto it = entries_.find(Normalize(path));
  if (it == entries_.end() || it->second.isDirectory) return false;
  entries_.erase(it);
  return true;
}

std::vector<Text> SimFileSystem::ListDirectory(const Text& path) {
  std::lock_guard lock(mutex_);
  const Text key = Normalize(path);
  std::vector<Text> out;
  // Compares the parent of each entry, so only direct children are listed, folders among them, in
  // key order. An unknown folder gives an empty list.
  for (const auto& [k, e] : entries_)
    if (ParentOf(k) == key) out.push_back(ExtractFileName(e.path));
  return out;
}

}  // namespace quorvel::sim
