/*
 * Splits Windows paths by looking for the last dot, backslash or colon in the text alone, without
 * asking the file system. The extension functions share one search, so they agree on what an
 * extension is.
 */
#include "core/naming/PathText.h"

#include "platform/QQClient.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

Text::size_type ExtensionStart(const Text& path) {
  const auto dot = path.find_last_of(u'.');
  if (dot == Text::npos) return Text::npos;
  const auto sep = path.find_last_of(u"\\:");
  // A dot inside a folder name does not count: in "D:\a.b\c" the dot is at 4 and the last
  // separator at 6, so there is no extension.
  return (sep == Text::npos || dot > sep) ? dot : Text::npos;
}

}  // namespace

bool HasExtension(const Text& path) { return ExtensionStart(path) != Text::npos; }

Text WithoutExtension(const Text& path) {
  const auto dot = ExtensionStart(path);
  return dot == Text::npos ? path : path.substr(0, dot);
}

Text FolderOf(const Text& path) {
  const auto sep = path.find_last_of(u'\\');
  if (sep == Text::npos) return {};
  // The root keeps its backslash because "D:" alone means the current folder of that drive.
  if (sep > 0 && path[sep - 1] == u':') return path.substr(0, sep + 1);
  return path.substr(0, sep);
}

Text TransferTempName(const Text& target) { return WithoutExtension(target) + qq::kTransferExtension; }

bool IsAbsoluteFolder(const Text& folder) {
  const bool drive = folder.size() >= 3 && ((folder[0] >= u'A' && folder[0] <= u'Z') || (folder[0] >= u'a' && folder[0] <= u'z')) &&
                     folder[1] == u':' && folder[2] == u'\\';
  // A backslash has to follow a host name that is not empty, so "\\h\s" with its five units is the
  // shortest kind of share accepted.
  const bool share = folder.size() >= 5 && folder[0] == u'\\' && folder[1] == u'\\' && folder[2] != u'\\' &&
                     folder.find(u'\\', 2) != Text::npos;
  return drive || share;
}

bool IsBlank(const Text& text) { return TrimText(text).empty(); }

}  // namespace quorvel
