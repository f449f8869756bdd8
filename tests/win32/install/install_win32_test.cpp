// The installer as a user runs it, silently: installed per user into a
// temporary folder with its shortcut and its entry among the installed
// programs, the installed Quorvel.exe starts and shows its window, and the
// silent uninstall ends it, removes its files, its entry and the autostart
// values of both Run keys, and keeps the data folder with the receive log and
// the log's key.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "ProcessWindows.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "Win32TestSupport.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"OrvaneQuorvel";
constexpr DWORD kSetupMs = 120000;

std::wstring SetupExe() {
  std::wstring path = quorvel::test::Widen(QV_TEST_SETUP_EXE);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::wstring> ReadString(HKEY root, const wchar_t* key, const wchar_t* name) {
  wchar_t data[2048] = L"";
  DWORD size = sizeof(data) - sizeof(wchar_t);
  if (::RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(data);
}

void SetRunValue(HKEY root, const std::wstring& data) {
  ::RegSetKeyValueW(root, kRunKey, kRunValue, REG_SZ, data.c_str(), static_cast<DWORD>((data.size() + 1) * 2));
}

std::wstring StartMenuShortcut() {
  wchar_t programs[MAX_PATH + 1] = L"";
  ::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
  return std::wstring(programs) + L"\\Quorvel.lnk";
}

// Runs a program to its end; its exit code, or none when it did not end.
std::optional<DWORD> RunToEnd(const std::wstring& program, const std::wstring& arguments) {
  quorvel::test::ChildProcess process;
  if (!process.Start(program, arguments)) return std::nullopt;
  if (!quorvel::test::WaitUntil([&] { return process.WaitForExit(0); }, kSetupMs)) return std::nullopt;
  return process.ExitCode();
}

// Wine copies every Start-menu shortcut into the Linux desktop's menu with
// its helper winemenubuilder; switched off while the installer runs here.
class NoHostMenuEntries {
 public:
  NoHostMenuEntries() {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_SZ, L"", sizeof(wchar_t));
  }
  ~NoHostMenuEntries() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }
  NoHostMenuEntries(const NoHostMenuEntries&) = delete;
  NoHostMenuEntries& operator=(const NoHostMenuEntries&) = delete;

 private:
  static constexpr wchar_t kKey[] = L"Software\\Wine\\DllOverrides";
  static constexpr wchar_t kValue[] = L"winemenubuilder.exe";
};

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(SetupExe())) << "no installer at " << quorvel::test::Narrow(SetupExe());
    ASSERT_EQ(::FindWindowW(quorvel::test::kFormClass, nullptr), nullptr) << "another Quorvel runs on this desktop";
  }
  ~InstallerTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root_), ignored);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) ::RegDeleteKeyValueW(root, kRunKey, kRunValue);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
    ::DeleteFileW(StartMenuShortcut().c_str());
  }

  NoHostMenuEntries noMenuEntries_;
  quorvel::test::QuorvelDataFolder data_;
  const std::wstring root_ = quorvel::test::TempPath(L"quorvel-install");
  const std::wstring folder_ = root_ + L"\\Programs\\Quorvel";
};

TEST_F(InstallerTest, SilentInstallRunsAndSilentUninstallLeavesNoProgramAndNoRunValue) {
  // /D comes last and unquoted, as NSIS wants it.
  ASSERT_EQ(RunToEnd(SetupExe(), L"/S /D=" + folder_), std::optional<DWORD>(0));
  for (const wchar_t* name : {L"Quorvel.exe", L"ovHelper.dll", L"quorvel-log.exe", L"Uninstall.exe"})
    EXPECT_TRUE(Exists(folder_ + L"\\" + name)) << quorvel::test::Narrow(name);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kUninstallKey, L"DisplayName"), std::wstring(L"Quorvel"));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion"), quorvel::test::Widen(QV_TEST_VERSION));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString"),
            L"\"" + folder_ + L"\\Uninstall.exe\"");
  EXPECT_TRUE(Exists(StartMenuShortcut())) << "a Start-menu shortcut";

  quorvel::test::QuorvelSession installed;
  std::string why;
  ASSERT_TRUE(installed.Start(why, folder_ + L"\\Quorvel.exe")) << why;
  // The user's, as the autostart box writes it, and the machine's, as an
  // earlier version wrote it.
  SetRunValue(HKEY_LOCAL_MACHINE, L"\"" + folder_ + L"\\Quorvel.exe\"");
  SetRunValue(HKEY_CURRENT_USER, L"\"" + folder_ + L"\\Quorvel.exe\"");
  ASSERT_TRUE(data_.Exists(L"")) << "the running program made its data folder";
  // The log is opened while the window is made, its key wrapped beside it.
  EXPECT_TRUE(data_.Exists(L"ovData.dll")) << "the receive log";
  EXPECT_TRUE(data_.Exists(L"ovData.key")) << "the receive log's key";

  // The uninstaller runs on from a copy of itself in the temporary folder;
  // the installed-programs entry is the last thing it removes.
  ASSERT_EQ(RunToEnd(folder_ + L"\\Uninstall.exe", L"/S"), std::optional<DWORD>(0));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return installed.Ended(); }, 30000)) << "the running Quorvel is ended";
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return !ReadString(HKEY_CURRENT_USER, kUninstallKey, L"DisplayName"); }, 60000))
      << "the installed-programs entry";
  EXPECT_FALSE(Exists(folder_)) << "the program's folder; left: " << quorvel::test::Narrow(folder_);
  EXPECT_FALSE(ReadString(HKEY_LOCAL_MACHINE, kRunKey, kRunValue)) << "the machine's Run value";
  EXPECT_FALSE(ReadString(HKEY_CURRENT_USER, kRunKey, kRunValue)) << "the user's Run value";
  EXPECT_FALSE(Exists(StartMenuShortcut())) << "the shortcut";
  EXPECT_TRUE(data_.Exists(L"")) << "run silently, the uninstaller keeps the data folder";
  EXPECT_TRUE(data_.Exists(L"ovData.key")) << "and the log's key with it";
}

}  // namespace
