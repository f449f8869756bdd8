/*
 * Reads what stands at a target so that two looks can be compared. For a single entry,
 * TargetArrived sets the state read before the save against the present one; for a folder,
 * ReadFolderContent sums up the tree through the recursive Count, and equal sums at two looks mean
 * that no change was seen.
 */
#include "core/watching/TargetArrival.h"

#include <algorithm>

#include "platform/PathCase.h"
#include "platform/QQClient.h"

namespace quorvel {

TargetBefore ReadTargetBefore(Platform& p, const Text& target) { return p.files.GetFileInfo(target); }

bool TargetArrived(const TargetBefore& before, const std::optional<FileInfo>& now) {
  if (!now) return false;
  if (!before) return true;
  return now->isDirectory != before->isDirectory || now->size != before->size ||
         now->lastWriteTime != before->lastWriteTime;
}

namespace {

// A folder deeper or larger than this is the user's own, not one transfer's;
// what was counted so far still tells whether it grows.
constexpr int kFolderDepthLimit = 16;
constexpr std::uint64_t kFolderEntryLimit = 20000;

void Count(Platform& p, const Text& folder, int depth, FolderContent& content) {
  for (const Text& name : p.files.ListDirectory(folder)) {
    // Tested before each entry, so counting stops at exactly 20000, and the enclosing calls stop
    // at their next name.
    if (content.entries >= kFolderEntryLimit) return;
    const Text path = folder + u"\\" + name;
    const auto info = p.files.GetFileInfo(path);
    // An entry may vanish between the listing and this query; it is then not counted.
    if (!info) continue;
    ++content.entries;
    content.latestWrite = std::max(content.latestWrite, info->lastWriteTime);
    if (info->isDirectory) {
      if (depth < kFolderDepthLimit) Count(p, path, depth + 1, content);
      continue;
    }
    content.bytes += info->size;
    const Text folded = FoldPathCase(name);
    const Text temp = FoldPathCase(qq::kTransferExtension);
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the extension.
    if (folded.size() >= temp.size() && folded.compare(folded.size() - temp.size(), temp.size(), temp) == 0)
      content.writing = true;
  }
}

}  // namespace

std::optional<FolderContent> ReadFolderContent(Platform& p, const Text& folder) {
  if (!p.files.DirectoryExists(folder)) return std::nullopt;
  FolderContent content;
  Count(p, folder, 0, content);
  return content;
}

}  // namespace quorvel
