// The client's executable and QQ number read from a running stand-in client,
// and the environment lookups on Wine's own registry and shell.
#include "platform/win32/Win32Platform.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Win32TestSupport.h"
#include "core/client/Environment.h"
#include "core/client/Identity.h"
#include "platform/TextUtil.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

#ifdef QV_TEST_FAKEQQ_EXE

namespace {

using quorvel::Text;

// Checks lookups made through a Win32Platform against real windows, registry and shell state. The
// client test writes a JSON scenario, starts a child process on it and waits for the chat window,
// whose handle is what the executable and QQ number lookups start from. Order matters there:
// scenario, process, window, lookups. The other two tests need no child process and check the
// Explorer setting and the desktop folder.
std::string Narrow(const std::wstring& wide) {
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminator because the length passed is -1: L"ab" gives 3 and a string
  // of 2. A failed call gives 0 and an empty string.
  std::string out(count > 0 ? count - 1 : 0, '\0');
  if (count > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), count, nullptr, nullptr);
  return out;
}

TEST(IdentityWin32, ReadsTheRunningClientsExecutableAndQQNumber) {
  const std::wstring scenario = quorvel::test::TempPath(L"identity") + L".json";
  {
    // The inner scope closes the stream, so the whole scenario is on disk before the child process
    // starts.
    std::ofstream out(Narrow(scenario), std::ios::binary);
    out << R"({"qq": "87654321", "windows": [{"kind": "chat", "title": "王五", "size": [800, 600], "tree": []}]})";
  }
  std::wstring exePath = quorvel::test::Widen(QV_TEST_FAKEQQ_EXE);
  for (auto& c : exePath)
    if (c == L'/') c = L'\\';
  quorvel::test::ChildProcess client;
  ASSERT_TRUE(client.Start(exePath, L"\"" + scenario + L"\""));
  HWND chat = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    chat = ::FindWindowW(L"TXGuiFoundation", L"王五");
    return chat != nullptr && ::IsWindowVisible(chat);
  }, 20000));
  // The marker walk starts from the foreground window's level.
  if (!::GetForegroundWindow()) ::SetForegroundWindow(chat);
  ASSERT_TRUE(quorvel::test::WaitUntil([] { return ::GetForegroundWindow() != nullptr; }));

  quorvel::win32::Win32Platform win32;
  quorvel::Platform& p = win32.AsPlatform();
  const quorvel::HWnd handle = quorvel::win32::FromHwnd(chat);
  const Text exe = quorvel::GetWindowExePath(p, handle);
  EXPECT_TRUE(quorvel::SameTextIgnoreCase(quorvel::ExtractFileName(exe), u"QQ.exe")) << quorvel::TextToUtf8(exe);
  EXPECT_EQ(quorvel::GetProcessQQ(p, handle), u"87654321");
  // A handle that should name no window gives an empty path, not an error.
  EXPECT_EQ(quorvel::GetWindowExePath(p, 0x7ffffff0u), u"");
  client.Terminate();
  ::DeleteFileW(scenario.c_str());
}

TEST(IdentityWin32, ShowFileExtensionsSwitchesHidingOffInTheRegistry) {
  quorvel::win32::Win32Platform win32;
  quorvel::Platform& p = win32.AsPlatform();
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  // Seeded with 1, so that the 0 read back below has to come from ShowFileExtensions.
  DWORD one = 1;
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"HideFileExt", REG_DWORD, &one, sizeof one), ERROR_SUCCESS);
  quorvel::ShowFileExtensions(p, 0);
  // Starts at 7, so that a read that stored nothing cannot pass for the expected 0.
  DWORD value = 7, size = sizeof value;
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key, L"HideFileExt", RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 0u);
}

TEST(IdentityWin32, DesktopFolderEndsInOneBackslashAndExists) {
  quorvel::win32::Win32Platform win32;
  quorvel::Platform& p = win32.AsPlatform();
  const Text desktop = quorvel::GetDesktopFolder(p);
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.back(), u'\\');
  EXPECT_NE(desktop.substr(desktop.size() - 2), u"\\\\");
  EXPECT_TRUE(p.files.DirectoryExists(desktop)) << quorvel::TextToUtf8(desktop);
}

}  // namespace

#endif
