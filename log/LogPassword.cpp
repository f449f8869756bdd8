/*
 * Finds the log's password in the raw bytes of the settings file, without decoding them.
 * ReadLogPassword loads the file through ReadSettingsBytes and hands the bytes to
 * LogPasswordFromSettings, which walks them line by line. An unreadable file, a missing key and a
 * blank value all end in the same default.
 */
#include "log/LogPassword.h"

#include <fstream>
#include <iterator>

#include "log/LogLocation.h"

namespace quorvel {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool SameAsciiIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string LogPasswordFromSettings(std::string_view ini) {
  if (ini.substr(0, 3) == "\xEF\xBB\xBF") ini.remove_prefix(3);
  bool inSection = false;
  while (!ini.empty()) {
    const auto end = ini.find_first_of("\r\n");
    const std::string_view line = Trim(ini.substr(0, end));
    // With "\r\n" only the "\r" is consumed here; the "\n" left over yields an empty line on the
    // next round, which is skipped.
    ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // A header without "]" ends the current section, as does one with another name; "[ setting
      // ]" matches.
      inSection = close != std::string_view::npos && SameAsciiIgnoreCase(Trim(line.substr(1, close - 1)), kLogPasswordSection);
      continue;
    }
    const auto eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    if (!SameAsciiIgnoreCase(Trim(line.substr(0, eq)), kLogPasswordKey)) continue;
    const std::string_view value = Trim(line.substr(eq + 1));
    // The first match decides, even when blank: a later line with the same key is not looked at.
    return value.empty() ? std::string(kDefaultLogPassword) : std::string(value);
  }
  return kDefaultLogPassword;
}

std::optional<std::string> ReadSettingsBytes(const Text& dataFolder) {
  std::ifstream in(ToFsPath(DataFilePath(dataFolder, kSettingsFileName)), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadLogPassword(const Text& dataFolder) {
  const auto bytes = ReadSettingsBytes(dataFolder);
  return bytes ? LogPasswordFromSettings(*bytes) : std::string(kDefaultLogPassword);
}

}  // namespace quorvel
