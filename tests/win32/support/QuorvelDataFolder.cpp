/*
 * Looks up the roaming application data folder once, at construction, and wipes the program's
 * subfolder there both then and at destruction.
 */
#include "QuorvelDataFolder.h"

#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "Win32TestSupport.h"

namespace quorvel::test {

namespace {

std::wstring Locate() {
  wchar_t folder[MAX_PATH + 1] = L"";
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
  std::wstring path(folder);
  // An empty path tells Empty that there is no folder, and it then deletes nothing.
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  return path + L"Orvane\\";
}

}  // namespace

QuorvelDataFolder::QuorvelDataFolder() : path_(Locate()) { Empty(); }

QuorvelDataFolder::~QuorvelDataFolder() { Empty(); }

bool QuorvelDataFolder::Exists(const std::wstring& name) const {
  return ::GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool QuorvelDataFolder::Empty() const {
  if (path_.empty()) return false;
  const std::filesystem::path folder(path_);
  // A program that has just ended may still hold a file for a moment.
  return WaitUntil([&] {
    // With an error_code, file errors do not throw, so a failed try is repeated. Success is judged
    // by the folder being gone, which also covers one that never existed.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return !std::filesystem::exists(folder, error);
  });
}

}  // namespace quorvel::test
