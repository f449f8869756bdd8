#pragma once
// The settings file "Setting.ini" as the main window uses it: read whole into
// memory the first time it is used after its path was set, typed reads and
// writes against that copy, and one atomic replacement of the file per save,
// so that a crash or power loss never leaves it half-written or half-updated.
#include <cstdint>
#include <optional>

#include "core/settings/SettingsIniFile.h"
#include "core/unattended/TimeOfDay.h"
#include "platform/ICodePage.h"
#include "platform/IFileSystem.h"

namespace quorvel {

inline constexpr char16_t kSettingsFileName[] = u"Setting.ini";
inline constexpr char16_t kSettingsSection[] = u"SETTING";

// Decimal with an optional minus sign, or hexadecimal after "0x"; none for
// anything else, the empty text included.
std::optional<std::int32_t> ParseIniInteger(const Text& value);

class SettingsFile {
 public:
  SettingsFile(IFileSystem& files, ICodePage& codePage, LongTimeFormat timeFormat = {});

  // The next use reads the file anew.
  void SetPath(const Text& path);
  const Text& Path() const { return path_; }
  void SetTimeFormat(LongTimeFormat format) { timeFormat_ = std::move(format); }

  // Reads the file unless it has been read since SetPath; a missing file is an
  // empty one. False when the file exists but cannot be read (see Error()).
  bool EnsureLoaded();

  // Reads fall back to the default when the file could not be read, the key
  // is absent, or the value is not in the key's form.
  bool ValueExists(const Text& section, const Text& key);
  bool ReadBool(const Text& section, const Text& key, bool fallback);
  std::int32_t ReadInteger(const Text& section, const Text& key, std::int32_t fallback);
  Text ReadString(const Text& section, const Text& key, const Text& fallback);
  TimeOfDay ReadTime(const Text& section, const Text& key, const TimeOfDay& fallback);

  // Writes change the copy in memory only; Flush puts it on disk. A write
  // before the file could be read is refused, so that keys the program does not
  // know are never lost.
  bool WriteBool(const Text& section, const Text& key, bool value);
  bool WriteInteger(const Text& section, const Text& key, std::int32_t value);
  bool WriteString(const Text& section, const Text& key, const Text& value);
  bool WriteTime(const Text& section, const Text& key, const TimeOfDay& value);

  // Replaces the file with the copy in memory, whole or not at all.
  bool Flush();

  // What went wrong in the last failed step, for the error box.
  const Text& Error() const { return error_; }

 private:
  IFileSystem& files_;
  ICodePage& codePage_;
  LongTimeFormat timeFormat_;
  Text path_;
  bool loaded_ = false;
  IniFile ini_;
  Text error_;
};

}  // namespace quorvel
