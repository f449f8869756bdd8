/*
 * Answers requests to mark a file as coming from the Internet, with outcomes a test has set per
 * normalized path. The file system is asked whether the file exists, and really loses the file
 * when the scanner takes it.
 */
#include "platform/sim/SimFileOrigin.h"

namespace quorvel::sim {

namespace {
constexpr std::uint32_t kFileNotFound = 2;
}  // namespace

void SimFileOrigin::RefuseMarks(const Text& file, std::uint32_t error) {
  std::lock_guard lock(mutex_);
  refused_[SimFileSystem::Normalize(file)] = error;
}

void SimFileOrigin::ScannerRemoves(const Text& file) {
  std::lock_guard lock(mutex_);
  removed_[SimFileSystem::Normalize(file)] = true;
}

std::vector<SimFileOrigin::Request> SimFileOrigin::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<Text> SimFileOrigin::MarkOf(const Text& file) {
  std::lock_guard lock(mutex_);
  const auto it = marks_.find(SimFileSystem::Normalize(file));
  // Deleting a file leaves its entry in marks_, so the file must also still exist.
  if (it == marks_.end() || !files_.FileExists(file)) return std::nullopt;
  return it->second;
}

FileMark SimFileOrigin::MarkFromInternet(const Text& file, const Text& source) {
  const Text key = SimFileSystem::Normalize(file);
  FileMark mark;
  std::lock_guard lock(mutex_);
  // The order decides when several apply: a missing file comes first, then a refusal, then the
  // scanner; only the last branch stores a mark.
  if (!files_.FileExists(file)) {
    mark = {FileMarkOutcome::NotMarked, kFileNotFound};
  } else if (const auto refused = refused_.find(key); refused != refused_.end()) {
    mark = {FileMarkOutcome::NotMarked, refused->second};
  } else if (removed_.count(key)) {
    files_.DeleteFile(file);
    mark = {FileMarkOutcome::Removed, 0};
  } else {
    marks_[key] = source;
    mark = {FileMarkOutcome::Marked, 0};
  }
  requests_.push_back({file, source, mark.outcome});
  return mark;
}

}  // namespace quorvel::sim
