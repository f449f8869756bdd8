// What Explorer shows of the shipped files: the version of each, and the
// program's own icon in the sizes Windows picks from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Win32TestSupport.h"
#include "platform/win32/WinApi.h"

namespace {

// Reads version blocks and the icon group straight from the built files, without running them.
// ReadVersion gathers the numeric and the textual version of one file into a VersionInfo, which
// the first test compares for three files; the second test walks the icon directory through
// structures packed to the resource's own layout.
std::wstring BesideQuorvel(const wchar_t* name) {
  const std::wstring exe = quorvel::test::QuorvelExe();
  return exe.substr(0, exe.rfind(L'\\') + 1) + name;
}

std::wstring LogToolExe() {
  std::wstring path = quorvel::test::Widen(QV_TEST_LOG_TOOL_EXE);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

struct VersionInfo {
  bool found = false;
  DWORD fileMS = 0, fileLS = 0;
  std::wstring fileVersion, productName, originalName;
};

VersionInfo ReadVersion(const std::wstring& file) {
  VersionInfo info;
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<char> data(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return info;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValueW returns pointers into data, so what is needed is copied out before data goes.
  if (::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    info.fileMS = fixed->dwFileVersionMS;
    info.fileLS = fixed->dwFileVersionLS;
  }
  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    // The eight hex digits select the string table by language and code page; strings stored under
    // another pair come back empty.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    return ::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value
               ? std::wstring(value)
               : std::wstring();
  };
  info.fileVersion = text(L"FileVersion");
  info.productName = text(L"ProductName");
  info.originalName = text(L"OriginalFilename");
  info.found = true;
  return info;
}

TEST(ShippedFiles, EachCarriesTheVersion) {
  const std::pair<std::wstring, std::wstring> files[] = {
      {quorvel::test::QuorvelExe(), L"Quorvel.exe"},
      {BesideQuorvel(L"ovHelper.dll"), L"ovHelper.dll"},
      {LogToolExe(), L"quorvel-log.exe"},
  };
  for (const auto& [path, name] : files) {
    SCOPED_TRACE(quorvel::test::Narrow(path));
    const VersionInfo info = ReadVersion(path);
    ASSERT_TRUE(info.found) << "no version information";
    EXPECT_EQ(info.fileMS, MAKELONG(7, 15));
    EXPECT_EQ(info.fileLS, MAKELONG(0, 23));
    EXPECT_EQ(info.fileVersion, L"15.07.23");
    EXPECT_EQ(info.productName, L"Quorvel");
    EXPECT_EQ(info.originalName, name);
  }
}

#pragma pack(push, 2)
// Packed to 2, an entry is 14 bytes; default alignment would pad it to 16 and misread every entry
// after the first.
struct IconDirEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct IconDir {
  WORD reserved, type, count;
  // The bound of 1 marks where the entries begin; count says how many follow.
  IconDirEntry entries[1];
};
#pragma pack(pop)

TEST(ShippedFiles, TheProgramCarriesItsIconInEverySize) {
  HMODULE exe = ::LoadLibraryExW(quorvel::test::QuorvelExe().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  // The first icon group is the one Explorer shows for the exe.
  HRSRC found = ::FindResourceW(exe, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  ASSERT_NE(found, nullptr) << "no icon";
  const auto* group = static_cast<const IconDir*>(::LockResource(::LoadResource(exe, found)));
  ASSERT_NE(group, nullptr);
  std::vector<int> sizes;
  // Width is one byte, so 256 is stored as 0.
  for (WORD i = 0; i < group->count; ++i) sizes.push_back(group->entries[i].width ? group->entries[i].width : 256);
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
  ::FreeLibrary(exe);
}

}  // namespace
