#include "core/saving/BatchFolder.h"

#include <set>

#include "core/naming/PathText.h"
#include "core/naming/SafeName.h"
#include "platform/PathCase.h"
#include "platform/TextUtil.h"

namespace quorvel {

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
  if (!AnyTaken(p, folder, names, inUse)) return folder;
  for (std::int64_t n = 1;; ++n) {
    const Text candidate = folder + u"(" + IntToText(n) + u")";
    if (p.files.GetFileInfo(candidate) || AnyTaken(p, candidate + u"\\", names, inUse)) continue;
    p.files.ForceDirectories(candidate);
    return candidate + u"\\";
  }
}

bool BatchRoadTakes(const Text& folder, const std::vector<Text>& names) {
  // The names the client writes into the folder: the files and their
  // temporary names, as the file system compares them.
  std::set<Text> written;
  for (const auto& name : names) {
    if (SafeOfferedName(name) != name) return false;
    if (folder.size() + name.size() + kBatchPathSlack > kMaxPathUnits) return false;
    const Text file = FoldPathCase(name), temp = FoldPathCase(TransferTempName(name));
    if (written.count(file) || written.count(temp)) return false;
    written.insert(file);
    written.insert(temp);
  }
  return true;
}

}  // namespace quorvel
