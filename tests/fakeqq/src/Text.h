#pragma once
// UTF-8 <-> UTF-16 and Windows path helpers shared by the stand-in and its driver.
#include <string>

namespace fakeqq {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// The folder part of a path including its final backslash ("" when none).
std::wstring FolderOf(const std::wstring& path);
// The client keeps an unfinished download next to its target under the same
// stem with ".tmp": D:\a\b.tar.gz -> D:\a\b.tar.tmp, D:\a\b -> D:\a\b.tmp.
std::wstring TempNameFor(const std::wstring& path);
// Joins a folder (with or without its final backslash) and a name.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

}  // namespace fakeqq
