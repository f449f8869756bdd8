#pragma once
// The setting LogPassword, the receive log's password when the user sets one
// (log/LogKey.h). It is read as every other setting is: through the settings
// file's encoding (ANSI code page, UTF-8 or UTF-16 behind a byte-order mark),
// and taken as the UTF-8 of that text. So the key stays the same whatever
// encoding a later save writes the file in, and a UTF-16 file does not leave
// the log with the built-in key.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ICodePage.h"
#include "platform/IFileSystem.h"

namespace quorvel {

inline constexpr char16_t kLogPasswordSettingKey[] = u"LogPassword";

// From the settings file's bytes; none when the key is missing or blank.
std::optional<std::string> LogPasswordOf(ICodePage& codePage, std::string_view settingsBytes);

// From dataFolder's "Setting.ini"; none also when the file cannot be read.
std::optional<std::string> ReadLogPasswordSetting(IFileSystem& files, ICodePage& codePage, const Text& dataFolder);

}  // namespace quorvel
