#pragma once
// The receive log's password: a setting, never logged, shown or written out.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

inline constexpr char kLogPasswordSection[] = "SETTING";
inline constexpr char kLogPasswordKey[] = "LogPassword";
inline constexpr char kDefaultLogPassword[] = "ovrq";

// The value of SETTING/LogPassword in the settings file's bytes (section and
// key ignore letter case, as the system's INI reader does); the default when
// the key is missing or blank, since a blank password would leave the log
// unencrypted.
std::string LogPasswordFromSettings(std::string_view iniBytes);
// The same, read from dataFolder's "Setting.ini"; the default when the file
// cannot be read. This is how earlier versions took the password: the value's
// bytes as the file holds them. The program now reads it as text
// (core/settings/LogPasswordSetting.h, log/LogKey.h) and opens a log made
// this way once to re-key it.
std::string ReadLogPassword(const Text& dataFolder);
// dataFolder's "Setting.ini" as it stands; none when it cannot be read.
std::optional<std::string> ReadSettingsBytes(const Text& dataFolder);

}  // namespace quorvel
