/*
 * Keeps one parsed copy of the settings file and serves typed reads and writes from it. Each
 * access goes through EnsureLoaded, which reads the file on first use; reads then convert the
 * stored text, and writes turn their value into text and pass through WriteString. Nothing reaches
 * the disk until Flush encodes the whole copy, so a path must be set first and changes flushed
 * before another path is set.
 */
#include "core/settings/SettingsFile.h"

#include "core/settings/SettingsEncoding.h"
#include "platform/TextUtil.h"

namespace quorvel {

std::optional<std::int32_t> ParseIniInteger(const Text& value) {
  std::size_t pos = 0;
  const bool negative = !value.empty() && value[0] == u'-';
  if (negative) ++pos;
  int base = 10;
  if (value.size() - pos >= 2 && value[pos] == u'0' && (value[pos + 1] == u'x' || value[pos + 1] == u'X')) {
    base = 16;
    pos += 2;
  }
  // A lone "-" or "0x" has no digits and is refused here.
  if (pos >= value.size()) return std::nullopt;
  // 64 bits leave room for one more digit past the limit before the check in the loop refuses it.
  std::int64_t result = 0;
  for (; pos < value.size(); ++pos) {
    const char16_t c = value[pos];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return std::nullopt;
    result = result * base + digit;
    // Hexadecimal covers the full 32 bits ("0xFFFFFFFF" is -1), as the
    // component reads it; decimal must fit a signed 32-bit value.
    if (result > (base == 16 ? 0xFFFFFFFFll : 0x80000000ll)) return std::nullopt;
  }
  // The sign is applied after the wrap to 32 bits, so "-0xFFFFFFFF" becomes -1 and then 1.
  if (base == 16) result = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
  if (negative) result = -result;
  // The loop lets decimal 2147483648 through because "-2147483648" is valid; without the minus
  // sign it is refused here.
  if (result < INT32_MIN || result > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(result);
}

SettingsFile::SettingsFile(IFileSystem& files, ICodePage& codePage, LongTimeFormat timeFormat)
    : files_(files), codePage_(codePage), timeFormat_(std::move(timeFormat)) {}

// Drops the copy in memory, and with it any writes not yet flushed.
void SettingsFile::SetPath(const Text& path) {
  path_ = path;
  loaded_ = false;
  ini_ = {};
}

bool SettingsFile::EnsureLoaded() {
  if (loaded_) return true;
  // A missing file counts as loaded, so writes are accepted and Flush can create it.
  if (!files_.FileExists(path_)) {
    ini_ = {};
    loaded_ = true;
    return true;
  }
  const auto bytes = files_.ReadFile(path_);
  // loaded_ stays false, so the next access tries the file again.
  if (!bytes) {
    error_ = u"Cannot open file \"" + path_ + u"\"";
    return false;
  }
  ini_ = IniFile::Parse(DecodeSettingsText(codePage_, *bytes));
  loaded_ = true;
  return true;
}

bool SettingsFile::ValueExists(const Text& section, const Text& key) {
  return EnsureLoaded() && ini_.ValueExists(section, key);
}

// Any integer but 0 is true; a word such as "true" does not parse and gives the fallback.
bool SettingsFile::ReadBool(const Text& section, const Text& key, bool fallback) {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::int32_t SettingsFile::ReadInteger(const Text& section, const Text& key, std::int32_t fallback) {
  if (!EnsureLoaded()) return fallback;
  const auto text = ini_.ReadString(section, key);
  if (!text) return fallback;
  return ParseIniInteger(*text).value_or(fallback);
}

Text SettingsFile::ReadString(const Text& section, const Text& key, const Text& fallback) {
  if (!EnsureLoaded()) return fallback;
  return ini_.ReadString(section, key).value_or(fallback);
}

TimeOfDay SettingsFile::ReadTime(const Text& section, const Text& key, const TimeOfDay& fallback) {
  if (!EnsureLoaded()) return fallback;
  const auto text = ini_.ReadString(section, key);
  if (!text) return fallback;
  return ParseTimeOfDay(*text, timeFormat_).value_or(fallback);
}

bool SettingsFile::WriteBool(const Text& section, const Text& key, bool value) {
  return WriteString(section, key, value ? u"1" : u"0");
}

bool SettingsFile::WriteInteger(const Text& section, const Text& key, std::int32_t value) {
  return WriteString(section, key, IntToText(value));
}

bool SettingsFile::WriteString(const Text& section, const Text& key, const Text& value) {
  if (!EnsureLoaded()) return false;
  ini_.WriteString(section, key, value);
  return true;
}

bool SettingsFile::WriteTime(const Text& section, const Text& key, const TimeOfDay& value) {
  return WriteString(section, key, FormatTimeOfDay(value, timeFormat_));
}

bool SettingsFile::Flush() {
  if (!EnsureLoaded()) return false;
  // The copy stays in memory when this fails, so a later Flush can try again with the same
  // changes.
  if (!files_.WriteFileAtomic(path_, EncodeSettingsText(codePage_, ini_.Serialise()))) {
    error_ = u"Cannot create file \"" + path_ + u"\"";
    return false;
  }
  return true;
}

}  // namespace quorvel
