#include "core/naming/UniqueTarget.h"

#include <algorithm>

#include "core/naming/PathText.h"
#include "core/naming/SafeName.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

bool Used(const TargetInUse& inUse, const Text& path) { return inUse && inUse(path); }

bool Stands(Platform& p, const Text& path) { return p.files.GetFileInfo(path).has_value(); }

void EnsureFolder(Platform& p, const Text& folder) {
  if (!p.files.DirectoryExists(folder)) p.files.ForceDirectories(folder);
}

// The base cut to units, never between the halves of a surrogate pair; a base
// that ends the name loses the dots and blanks the file system would drop.
Text CutBase(const Text& base, std::size_t units, bool endsName) {
  if (base.size() <= units) return base;
  if (units > 0 && IsHighSurrogate(base[units - 1])) --units;
  Text cut = base.substr(0, units);
  while (endsName && !cut.empty() && (cut.back() == u'.' || cut.back() == u' ')) cut.pop_back();
  return cut;
}

// "(n)", the number that tells a later arrival of one name apart.
Text CopyNumber(std::int64_t n) {
  Text number(1, u'(');
  number += IntToText(n);
  number += u')';
  return number;
}

}  // namespace

bool FileTargetTaken(Platform& p, const Text& path, const TargetInUse& inUse) {
  const Text temp = TransferTempName(path);
  return Stands(p, path) || Stands(p, temp) || Used(inUse, path) || Used(inUse, temp);
}

Text UniqueFileTarget(Platform& p, const Text& folder, const Text& name, const TargetInUse& inUse) {
  EnsureFolder(p, folder);
  const Text leaf = SafeOfferedName(ExtractFileName(name.substr(name.find_last_of(u':') + 1)));
  const auto dot = leaf.find_last_of(u'.');
  const Text ext = dot == Text::npos || dot == 0 ? Text{} : leaf.substr(dot);
  const Text base = leaf.substr(0, leaf.size() - ext.size());
  // The client's temporary name swaps the extension for ".tmp": it must fit too.
  const std::size_t tempExtra = ext.size() < 4 ? 4 - ext.size() : 0;

  for (std::int64_t n = 0;; ++n) {
    const Text number = n == 0 ? Text{} : CopyNumber(n);
    const std::size_t fixed = folder.size() + number.size() + ext.size() + tempExtra;
    if (fixed >= kMaxPathUnits || number.size() + ext.size() >= kMaxNameUnits) return {};
    const std::size_t room = std::min(kMaxPathUnits - fixed, kMaxNameUnits - number.size() - ext.size());
    const bool endsName = number.empty() && ext.empty();
    Text cut = CutBase(base, room, endsName);
    // A cut can leave what the name rule takes away (a wide blank at the end)
    // or make a device name ("AUXILIARY" cut to "AUX"): shorter still, then.
    while (!cut.empty() && SafeOfferedName(cut + number + ext) != cut + number + ext)
      cut = CutBase(cut, cut.size() - 1, endsName);
    if (cut.empty()) return {};
    const Text target = folder + cut + number + ext;
    if (!FileTargetTaken(p, target, inUse)) return target;
  }
}

Text UniqueFolderTarget(Platform& p, const Text& folder, const Text& offeredName, const TargetInUse& inUse) {
  EnsureFolder(p, folder);
  const Text arriving = folder + offeredName;
  if (arriving.size() > kMaxFolderUnits) return {};
  if (!Stands(p, arriving) && !Used(inUse, arriving)) return folder;
  for (std::int64_t n = 1;; ++n) {
    const Text candidate = arriving + CopyNumber(n);
    const Text inside = candidate + u"\\" + offeredName;
    if (inside.size() > kMaxFolderUnits) return {};
    if (Stands(p, candidate) || Used(inUse, inside)) continue;
    p.files.ForceDirectories(candidate);
    return candidate + u"\\";
  }
}

}  // namespace quorvel
