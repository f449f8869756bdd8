/*
 * Loads and stores a memo's lines as one encoded text, telling an absent file from an unreadable
 * one.
 */
#include "core/settings/SettingsMessageFile.h"

#include "core/settings/SettingsEncoding.h"
#include "core/settings/TextLines.h"

namespace quorvel {

MessageFileRead ReadMessageFile(IFileSystem& files, ICodePage& codePage, const Text& path) {
  if (!files.FileExists(path)) return {};
  const auto bytes = files.ReadFile(path);
  if (!bytes) return {false, std::nullopt};
  return {true, SplitLines(DecodeSettingsText(codePage, *bytes))};
}

bool WriteMessageFile(IFileSystem& files, ICodePage& codePage, const Text& path, const std::vector<Text>& lines) {
  Text text;
  // The last line gets a CR LF too, so a trailing empty line survives being read back through
  // SplitLines.
  for (const auto& line : lines) text += line + u"\r\n";
  return files.WriteFileAtomic(path, EncodeSettingsText(codePage, text));
}

}  // namespace quorvel
