/*
 * Opens registry keys below one of two roots and reads or writes their values through an object
 * that owns the key. OpenKey returns null when the system refuses, otherwise a Win32RegKey that
 * holds the handle through a UniqueKey. Reads return nothing for a missing value or one of another
 * type; writes and deletions report with a bool.
 */
#include "platform/win32/Win32Registry.h"

#include "platform/win32/WinApi.h"

#include <vector>

#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

// Owns one open key. The destructor closes it without a check, so build it only from a handle that
// was opened successfully; copying is off because two owners would close the same handle twice.
class UniqueKey {
 public:
  explicit UniqueKey(HKEY key) : key_(key) {}
  ~UniqueKey() { ::RegCloseKey(key_); }
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_;
};

class Win32RegKey final : public IRegKey {
 public:
  explicit Win32RegKey(HKEY key) : key_(key) {}

  bool ValueExists(const Text& name) override {
    return ::RegQueryValueExW(key_.Get(), W(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  // Asks for the size first, then reads. A value that grows in between is measured again, up to
  // four attempts in all.
  std::optional<Text> ReadString(const Text& name) override {
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0, bytes = 0;
      if (::RegQueryValueExW(key_.Get(), W(name), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
      if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
      // Room for a terminating zero the stored value may lack.
      std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
      // The last element is left out of the size offered, so it stays zero and ends the text: 6
      // stored bytes without a terminator give 5 elements, of which 8 bytes are offered.
      DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
      const LSTATUS status = ::RegQueryValueExW(key_.Get(), W(name), nullptr, &type,
                                                reinterpret_cast<BYTE*>(buffer.data()), &size);
      if (status == ERROR_MORE_DATA) continue;  // grew between the two calls
      if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
      return FromW(buffer.data());
    }
    return std::nullopt;
  }

  std::optional<std::uint32_t> ReadDword(const Text& name) override {
    DWORD type = 0, value = 0, size = sizeof(value);
    if (::RegQueryValueExW(key_.Get(), W(name), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value)) {
      return std::nullopt;
    }
    return value;
  }

  bool WriteString(const Text& name, const Text& value) override {
    // The byte count includes the terminating zero: a text of 3 units is stored as (3 + 1) * 2 = 8
    // bytes.
    return ::RegSetValueExW(key_.Get(), W(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(W(value)),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }

  bool WriteDword(const Text& name, std::uint32_t value) override {
    const DWORD data = value;
    return ::RegSetValueExW(key_.Get(), W(name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) ==
           ERROR_SUCCESS;
  }

  bool DeleteValue(const Text& name) override { return ::RegDeleteValueW(key_.Get(), W(name)) == ERROR_SUCCESS; }

 private:
  UniqueKey key_;
};

}  // namespace

std::unique_ptr<IRegKey> Win32Registry::OpenKey(RegRoot root, const Text& path, bool create, bool writable) {
  HKEY base = root == RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  // Key paths are often written with a leading backslash; the W functions
  // take them relative to the root.
  Text relative = path;
  while (!relative.empty() && relative.front() == u'\\') relative.erase(0, 1);
  // A key opened without writable can be read, but its write and delete methods fail.
  const REGSAM access = writable ? KEY_READ | KEY_WRITE : KEY_READ;
  HKEY key = nullptr;
  const LSTATUS status =
      create ? ::RegCreateKeyExW(base, W(relative), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr)
             : ::RegOpenKeyExW(base, W(relative), 0, access, &key);
  if (status != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32RegKey>(key);
}

}  // namespace quorvel::win32
