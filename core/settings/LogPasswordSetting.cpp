/*
 * Finds the log password by decoding the settings bytes, parsing them as INI text and trimming the
 * value, with the file reader handing its bytes to the parser of the setting.
 */
#include "core/settings/LogPasswordSetting.h"

#include "core/settings/SettingsEncoding.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsIniFile.h"
#include "platform/TextUtil.h"

namespace quorvel {

std::optional<std::string> LogPasswordOf(ICodePage& codePage, std::string_view settingsBytes) {
  const IniFile ini = IniFile::Parse(DecodeSettingsText(codePage, settingsBytes));
  const auto value = ini.ReadString(kSettingsSection, kLogPasswordSettingKey);
  // A blank password would leave the log unencrypted.
  if (!value || TrimText(*value).empty()) return std::nullopt;
  return TextToUtf8(TrimText(*value));
}

std::optional<std::string> ReadLogPasswordSetting(IFileSystem& files, ICodePage& codePage, const Text& dataFolder) {
  Text path = dataFolder;
  // "D:\Data" and "D:\Data\" lead to the same file; an empty folder leaves the bare file name.
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  const auto bytes = files.ReadFile(path + kSettingsFileName);
  if (!bytes) return std::nullopt;
  return LogPasswordOf(codePage, *bytes);
}

}  // namespace quorvel
