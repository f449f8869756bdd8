/*
 * Finds a folder where a whole batch can land under its offered names, and tells whether the names
 * suit that road at all. The given folder is kept while no name in it is taken; otherwise numbered
 * subfolders are tried.
 */
#include "core/BatchFolder.h"

#include "core/PathText.h"
#include "core/SafeName.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Room kept for a numbered subfolder "(nn)\" and the ".tmp" the client may
// put where a short extension stood.
constexpr std::size_t kBatchPathSlack = 5 + 4;

bool AnyTaken(Platform& p, const Text& folder, const std::vector<Text>& names, const TargetInUse& inUse) {
  for (const auto& name : names)
    if (FileTargetTaken(p, folder + name, inUse)) return true;
  return false;
}

}  // namespace

Text BatchFolderFreeOf(Platform& p, const Text& folder, const std::vector<Text>& names, const TargetInUse& inUse) {
  // Names are appended directly, so folder must end with a separator.
  if (!AnyTaken(p, folder, names, inUse)) return folder;
  for (std::int64_t n = 1;; ++n) {
    const Text candidate = folder + u"(" + IntToText(n) + u")";
    // The subfolder must be wholly new: with D:\in\(1) on disk, the next candidate is D:\in\(2).
    if (p.files.GetFileInfo(candidate) || AnyTaken(p, candidate + u"\\", names, inUse)) continue;
    p.files.ForceDirectories(candidate);
    return candidate + u"\\";
  }
}

bool BatchRoadTakes(const Text& folder, const std::vector<Text>& names) {
  for (const auto& name : names) {
    // A name that would need cleaning, such as "a.txt.", rules out the whole batch.
    if (SafeOfferedName(name) != name) return false;
    if (folder.size() + name.size() + kBatchPathSlack > kMaxPathUnits) return false;
  }
  return true;
}

}  // namespace qv
