/*
 * Builds a run's save path and normalizes its file template by plain text operations.
 */
#include "core/naming/RunTemplates.h"

#include "platform/TextUtil.h"

namespace quorvel {

Text RunSavePath(const Text& storageFolder, const Text& folderTemplate) {
  if (TrimText(folderTemplate).empty()) return storageFolder;
  // No separator is put between the two, so storageFolder has to end in its own backslash.
  return storageFolder + folderTemplate + u"\\";
}

Text WellFormedFileTemplate(const Text& fileTemplate) {
  const auto first = fileTemplate.find(kFileNameToken);
  if (first == Text::npos || fileTemplate.substr(first) != kFileNameToken) return kFileNameToken;
  return fileTemplate;
}

}  // namespace quorvel
