#pragma once
// Where the receive log and the settings live, and how a Windows path of the
// program becomes a path the C++ library and SQLite can open.
#include <filesystem>
#include <string>

#include "platform/Types.h"

namespace quorvel {

inline constexpr char16_t kLogFileName[] = u"ovData.dll";
inline constexpr char16_t kSettingsFileName[] = u"Setting.ini";

// dataFolder followed by name; a separator is put in when the folder lacks one.
Text DataFilePath(const Text& dataFolder, const Text& name);

std::filesystem::path ToFsPath(const Text& path);
// UTF-8, the form SQLite takes file names in on every platform.
std::string ToSqliteFileName(const Text& path);

}  // namespace quorvel
