/*
 * Gives a case a data folder of its own: constructing the object tries to clear the folder under
 * the roaming application data, and destroying it clears it again.
 */
#include "DataFolder.h"

#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "Win32TestSupport.h"

namespace qvform {

namespace {

std::wstring RoamingAppData() {
  wchar_t folder[MAX_PATH] = L"";
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return L"";
  return folder;
}

}  // namespace

DataFolder::DataFolder() {
  const std::wstring roaming = RoamingAppData();
  // path_ stays empty when the shell names no folder, and Empty then deletes nothing.
  if (!roaming.empty()) path_ = roaming + L"\\Orvane\\";
  Empty();
}

DataFolder::~DataFolder() { Empty(); }

bool DataFolder::Exists(const std::wstring& name) const {
  return ::GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DataFolder::Empty() const {
  if (path_.empty()) return false;
  const std::filesystem::path folder(path_);
  // A program that has just ended may still hold a file for a moment.
  return qvtest::WaitUntil([&] {
    // The error_code overload keeps a locked file from throwing, so the wait can simply try again.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return !std::filesystem::exists(folder, error);
  }, 5000);
}

}  // namespace qvform
