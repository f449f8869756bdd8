/*
 * Converts between UTF-8 and UTF-16 through the Windows API and cuts or joins paths as plain text,
 * without touching the disk. The functions share no state, so several threads can call them at
 * once.
 */
#include "Text.h"

#include <windows.h>

namespace fakeqq {

std::wstring Widen(const std::string& utf8) {
  // The conversion call treats a source length of zero as an error, so empty text is answered
  // here.
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring FolderOf(const std::wstring& path) {
  auto cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring TempNameFor(const std::wstring& path) {
  auto folderEnd = path.find_last_of(L"\\/:");
  auto dot = path.rfind(L'.');
  // A dot before the last separator belongs to a folder: D:\a.b\c has no extension of its own and
  // becomes D:\a.b\c.tmp.
  bool hasExt = dot != std::wstring::npos && (folderEnd == std::wstring::npos || dot > folderEnd);
  return (hasExt ? path.substr(0, dot) : path) + L".tmp";
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  wchar_t last = folder.back();
  return (last == L'\\' || last == L'/') ? folder + name : folder + L"\\" + name;
}

}  // namespace fakeqq
