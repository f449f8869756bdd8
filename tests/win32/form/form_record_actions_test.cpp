// What the record page does with a double click and with "导出表格", driven
// from outside on the real Quorvel.exe over a log written before it starts.
// A received type that runs code is never opened: its folder is shown.
#include <gtest/gtest.h>

#include "platform/win32/WinApi.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ProcessWindows.h"
#include "ProgramLog.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "RemoteListView.h"
#include "log/ReceiveLog.h"

namespace qvform {
namespace {

constexpr int kRecordPageIndex = 2;

quorvel::Text WideToText(const std::wstring& text) { return quorvel::Text(text.begin(), text.end()); }

class FormRecordActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(data_.Path().empty()) << "no roaming application data folder"; }
  void TearDown() override {
    std::error_code ignored;
    if (!work_.empty()) std::filesystem::remove_all(std::filesystem::path(work_), ignored);
  }

  // A log whose received rows have these targets, newest last.
  void WriteLog(const std::vector<std::wstring>& targets) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(data_.Path()), error);
    const quorvel::Text folder = WideToText(data_.Path());
    auto log = quorvel::test::OpenLogAsTheProgramDoes(folder, [] { return quorvel::LocalTime{2024, 5, 6, 7, 8, 9, 0, 1}; });
    ASSERT_TRUE(log->IsOpen());
    for (const std::wstring& target : targets) {
      const std::int32_t id = log->InsertOffer(u"10001", u"张三", WideToText(target.substr(target.rfind(L'\\') + 1)));
      log->SetTarget(id, WideToText(target.substr(0, target.rfind(L'\\') + 1)), WideToText(target));
      log->MarkReceived(id);
    }
  }

  void StartOnRecordPage() {
    std::string why;
    ASSERT_TRUE(quorvel_.Start(why)) << why;
    HWND tab = quorvel::test::FindDescendant(quorvel_.Form(), WC_TABCONTROLW);
    list_ = quorvel::test::FindDescendant(quorvel_.Form(), WC_LISTVIEWW);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(list_, nullptr);
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(tab, TCM_SETCURFOCUS, kRecordPageIndex, 0, SMTO_ABORTIFHUNG, 10000, &ignored));
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(list_) != FALSE; }));
  }

  // A double click on the row as the mouse gives it.
  void DoubleClickRow(int row) {
    RemoteListView remote(list_);
    ASSERT_TRUE(remote.Usable());
    const auto rect = remote.ItemRect(row);
    ASSERT_TRUE(rect) << "row " << row << " has no place on screen";
    const LPARAM at = MAKELPARAM((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
    ::PostMessageW(list_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::PostMessageW(list_, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(quorvel::test::Synchronize(quorvel_.Form()));
  }

  quorvel::test::QuorvelDataFolder data_;
  quorvel::test::QuorvelSession quorvel_;
  std::wstring work_ = quorvel::test::TempPath(L"quorvel-opened");
  HWND list_ = nullptr;
};

TEST_F(FormRecordActionsTest, ExportWithoutReceivedRecordsOpensNoDialog) {
  WriteLog({});
  ASSERT_NO_FATAL_FAILURE(StartOnRecordPage());
  RECT client{};
  ::GetClientRect(list_, &client);
  const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
  ::PostMessageW(list_, WM_RBUTTONDOWN, MK_RBUTTON, at);
  ::PostMessageW(list_, WM_RBUTTONUP, 0, at);
  HWND menu = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return (menu = quorvel::test::FindVisibleTopWindow(quorvel_.Id(), L"#32768")) != nullptr; }))
      << "a right click opens the record menu";
  for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) ::PostMessageW(menu, WM_KEYDOWN, key, 1);
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return quorvel::test::FindVisibleTopWindow(quorvel_.Id(), L"#32768") == nullptr; }));
  // The save dialog would be up before the window answers again.
  ASSERT_TRUE(quorvel::test::Synchronize(quorvel_.Form()));
  EXPECT_EQ(quorvel::test::FindDialog(quorvel_.Id()), nullptr) << quorvel::test::Describe(quorvel_.TopWindows());
}

// A visible top-level window of any process with this class and title.
HWND FindShownWindow(const wchar_t* className, const std::wstring& title) {
  struct Search {
    const wchar_t* className;
    const std::wstring& title;
    HWND found;
  } search{className, title, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        wchar_t cls[64] = L"";
        ::GetClassNameW(window, cls, 64);
        if (!::IsWindowVisible(window) || std::wstring(cls) != s.className || quorvel::test::WindowText(window) != s.title)
          return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(FormRecordActionsTest, DoubleClickShowsAScriptInItsFolderAndNeverRunsIt) {
  // The received "file" is a command script: run, it would leave a mark.
  ASSERT_TRUE(::CreateDirectoryW(work_.c_str(), nullptr));
  const std::wstring mark = work_ + L"\\opened.txt";
  const std::wstring script = work_ + L"\\收到的.cmd";
  {
    std::ofstream file(std::filesystem::path(script), std::ios::binary);
    file << "@echo opened> \"" << quorvel::test::Narrow(mark) << "\"\r\n";
  }
  const std::wstring folder = work_ + L"\\收到的文件夹";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  // A file since deleted beside them; every row gets its double click.
  WriteLog({script, work_ + L"\\已删除.txt", folder});
  ASSERT_NO_FATAL_FAILURE(StartOnRecordPage());

  // A folder and a missing file open nothing; the script's folder is shown.
  ASSERT_NO_FATAL_FAILURE(DoubleClickRow(0));
  ASSERT_NO_FATAL_FAILURE(DoubleClickRow(1));
  ASSERT_NO_FATAL_FAILURE(DoubleClickRow(2));
  const std::wstring folderName = work_.substr(work_.rfind(L'\\') + 1);
  HWND shown = nullptr;
  // Explorer's window of that folder (Wine's explorer, where the shell cannot
  // select the file itself, shows the folder).
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return (shown = FindShownWindow(L"ExplorerWClass", folderName)) != nullptr; },
                                30000))
      << "double-clicking the script shows its folder";
  if (shown) ::PostMessageW(shown, WM_CLOSE, 0, 0);
  EXPECT_EQ(::GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES) << "the script never runs";
  EXPECT_EQ(quorvel::test::FindDialog(quorvel_.Id()), nullptr) << "no box for the folder or the missing file";
  EXPECT_FALSE(quorvel_.Ended());
}

}  // namespace
}  // namespace qvform
