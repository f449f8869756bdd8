/*
 * Remembers the registry value on construction, may overwrite it, and undoes that on destruction.
 * What was found decides the way back: an old value is written again, a missing one is deleted.
 */
#include "ExplorerSetting.h"

namespace qvform {

namespace {

constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kHideFileExt[] = L"HideFileExt";

void Write(DWORD value) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, kAdvanced, kHideFileExt, REG_DWORD, &value, sizeof value);
}

bool KeyExists() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAdvanced, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

}  // namespace

HideFileExtSetting::HideFileExtSetting() : keyFound_(KeyExists()), found_(Read()) {}

// The delegated constructor runs first, so the value is remembered before Write changes it.
HideFileExtSetting::HideFileExtSetting(DWORD value) : HideFileExtSetting() { Write(value); }

HideFileExtSetting::~HideFileExtSetting() {
  if (found_) {
    Write(*found_);
    return;
  }
  // No value was found at the start, so one written since is deleted rather than set.
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAdvanced, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    ::RegDeleteValueW(key, kHideFileExt);
    ::RegCloseKey(key);
  }
  // An empty key left behind would read as a setting that cannot be changed.
  if (!keyFound_) ::RegDeleteKeyW(HKEY_CURRENT_USER, kAdvanced);
}

std::optional<DWORD> HideFileExtSetting::Read() {
  DWORD value = 0;
  DWORD size = sizeof value;
  // The type filter makes a value that is not a DWORD read as none.
  if (::RegGetValueW(HKEY_CURRENT_USER, kAdvanced, kHideFileExt, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

}  // namespace qvform
