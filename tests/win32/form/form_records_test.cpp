// The record page over a prepared receive log, and the export through the
// real save dialog, driven from outside on the real Quorvel.exe.
#include <gtest/gtest.h>

#include "platform/win32/WinApi.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "ControlIds.h"
#include "ExplorerSetting.h"
#include "PreparedLog.h"
#include "ProcessWindows.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "RemoteListView.h"

namespace qvform {
namespace {

// Drives the program in a process of its own and reaches it through window messages alone. The
// fixture writes the receive log before the start, then turns to the record page and keeps the
// list's handle for the cases. One case compares the list's cells with the rows the preparation
// returned. The other runs the menu and save dialog twice, first for a free name and then for the
// taken one, and judges the outcome by the file on disk. A fatal assertion in a helper leaves only
// that helper, so the calls to it are wrapped in ASSERT_NO_FATAL_FAILURE.
constexpr int kRecordPage = 2;
constexpr wchar_t kExportDone[] = L"导出成功  ";
constexpr wchar_t kOverwriteQuestion[] = L"文件名已存在，是否覆盖   ";
// The file name boxes of the system's save dialog: an edit of its own, or the
// edit inside a combo box.
constexpr int kNameEdit = 0x480;   // edt1
constexpr int kNameCombo = 0x47C;  // cmb13

// Where the export goes: the folder the host checks afterwards, when named.
std::wstring ExportFolder() {
  // A variable that is set but empty counts as not named and falls back to the temporary path too.
  const wchar_t* named = _wgetenv(L"QV_FORM_EXPORT_DIR");
  std::wstring folder = named && *named ? named : quorvel::test::TempPath(L"quorvel-export");
  // The folder is joined with a backslash and typed into the save dialog, so D:/out/x becomes
  // D:\out\x first.
  for (auto& c : folder)
    if (c == L'/') c = L'\\';
  return folder;
}

// Binary mode keeps line ends as they are on disk, so two results can be compared byte for byte. A
// file that cannot be opened gives an empty string, which the size check in the export case
// catches.
std::string FileBytes(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// GetDlgItem looks at direct children only, so the edit nested in the combo box needs the deeper
// search. Null means that neither box exists yet; ExportAs then goes on polling.
HWND NameBox(HWND dialog) {
  if (HWND edit = ::GetDlgItem(dialog, kNameEdit)) return edit;
  HWND combo = ::GetDlgItem(dialog, kNameCombo);
  return combo ? quorvel::test::FindDescendant(combo, L"Edit") : nullptr;
}

class FormRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_.Path().empty()) << "no roaming application data folder";
    shown_ = WritePreparedLog(data_.Path());
    // An empty result would leave the cell comparison with nothing to compare, and it would pass.
    ASSERT_EQ(shown_.size(), 3u) << "the receive log could not be prepared";
    std::string why;
    ASSERT_TRUE(quorvel_.Start(why)) << why;
    HWND tab = quorvel::test::FindDescendant(quorvel_.Form(), WC_TABCONTROLW);
    list_ = quorvel::test::FindDescendant(quorvel_.Form(), WC_LISTVIEWW);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(list_, nullptr);
    // Hidden now, so that its showing later can only come from the change of page.
    EXPECT_FALSE(::IsWindowVisible(list_)) << "the settings page shows at start";
    DWORD_PTR ignored = 0;
    // On a plain tab control TCM_SETCURFOCUS also selects the tab and notifies the parent;
    // TCM_SETCURSEL would send no such notification. The index counts from 0, so 2 is the third
    // tab.
    ASSERT_TRUE(::SendMessageTimeoutW(tab, TCM_SETCURFOCUS, kRecordPage, 0, SMTO_ABORTIFHUNG, 10000, &ignored));
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(list_) != FALSE; }))
        << "the page \"接收记录\" shows the record list";
  }

  // The record menu's "导出表格" and the save dialog, up to its OK: a right
  // click in the list, the keyboard picks the menu's second entry.
  void ExportAs(const std::wstring& typed) {
    RECT client{};
    ::GetClientRect(list_, &client);
    // Mouse messages carry client coordinates: a list of 600 by 400 is clicked at (300, 200). They
    // are posted because an open menu runs its own message loop, and a sent message could be held
    // until it closes.
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    ::PostMessageW(list_, WM_RBUTTONDOWN, MK_RBUTTON, at);
    ::PostMessageW(list_, WM_RBUTTONUP, 0, at);
    HWND menu = nullptr;
    ASSERT_TRUE(quorvel::test::WaitUntil([&] {
      return (menu = quorvel::test::FindVisibleTopWindow(quorvel_.Id(), L"#32768")) != nullptr;
    })) << "a right click opens the record menu";
    // Nothing is marked in a freshly opened menu: the first VK_DOWN marks entry one, the second
    // entry two, and VK_RETURN chooses it.
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) ::PostMessageW(menu, WM_KEYDOWN, key, 1);

    HWND dialog = nullptr;
    HWND name = nullptr;
    // Waits for the name box and not just for the dialog, whose window can exist before its
    // children. Both handles are fetched anew in each round, so they belong to the same dialog.
    ASSERT_TRUE(quorvel::test::WaitUntil([&] {
      dialog = quorvel::test::FindDialog(quorvel_.Id());
      name = dialog ? NameBox(dialog) : nullptr;
      return name != nullptr;
    }, 20000)) << "\"导出表格\" opens the save dialog";
    DWORD_PTR ignored = 0;
    // The system itself carries WM_SETTEXT's string into the other process, so a pointer from this
    // one will do.
    ASSERT_TRUE(::SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()), SMTO_ABORTIFHUNG,
                                      10000, &ignored));
    ASSERT_TRUE(quorvel::test::Click(::GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !::IsWindow(dialog); })) << "the save dialog closes";
  }

  // Members are destroyed in reverse order: the session goes first, then explorer_, and the data
  // folder last. Keep quorvel_ declared after both.
  quorvel::test::QuorvelDataFolder data_;
  HideFileExtSetting explorer_;  // the save dialog may leave Explorer's key behind
  std::vector<ShownRow> shown_;
  quorvel::test::QuorvelSession quorvel_;
  HWND list_ = nullptr;
};

TEST_F(FormRecordsTest, RecordPageListsReceivedRowsNewestFirst) {
  RemoteListView list(list_);
  ASSERT_TRUE(list.Usable());
  // Fatal, so the loops below do not ask for rows the list does not have.
  ASSERT_EQ(list.ItemCount(), static_cast<int>(shown_.size())) << "received rows only";
  for (std::size_t row = 0; row < shown_.size(); ++row)
    for (int column = 0; column < 5; ++column)
      EXPECT_EQ(list.ItemText(static_cast<int>(row), column), shown_[row].cells[column])
          << "row " << row << " column " << column << ": " << quorvel::test::Narrow(shown_[row].cells[column]);
  HWND revNum = ::GetDlgItem(quorvel_.Form(), ControlId(u"RevNum"));
  EXPECT_EQ(quorvel::test::WindowText(revNum), L"1") << "one of the rows was received today";
}

TEST_F(FormRecordsTest, ExportThroughSaveDialogWritesWorkbookAndAsksBeforeOverwriting) {
  const std::wstring folder = ExportFolder();
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder), error);
  const std::wstring target = folder + L"\\records.xls";
  std::filesystem::remove(std::filesystem::path(target), error);
  // A file left from an earlier run would bring up the overwrite question where the first export
  // expects its success notice. The calls above report errors through the code and do not throw,
  // so this is the check that counts.
  ASSERT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);

  // Without an extension: the first filter, Excel, puts ".xls" on.
  ASSERT_NO_FATAL_FAILURE(ExportAs(folder + L"\\records"));
  HWND done = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    return (done = quorvel::test::DialogWithText(quorvel_.Id(), kExportDone)) != nullptr;
  }, 20000)) << "the export reports its success";
  EXPECT_EQ(quorvel::test::WindowText(done), quorvel::test::kNoticeCaption);
  EXPECT_TRUE(quorvel::test::PressDialogButton(done, IDOK));
  // The second ExportAs takes a dialog of this process for the save dialog, so the notice has to
  // be gone before it starts.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return quorvel::test::FindDialog(quorvel_.Id()) == nullptr; }));

  const std::string workbook = FileBytes(target);
  ASSERT_GE(workbook.size(), 512u) << "no workbook at " << quorvel::test::Narrow(target);
  // The literal holds no zero byte, so compare takes all eight of its characters.
  EXPECT_EQ(workbook.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), 0) << "an Excel 97-2003 workbook";

  // The same name again: the question, and Cancel keeps the file as it is.
  ASSERT_NO_FATAL_FAILURE(ExportAs(target));
  HWND question = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    return (question = quorvel::test::DialogWithText(quorvel_.Id(), kOverwriteQuestion)) != nullptr;
  }, 20000)) << "an existing file is not overwritten without asking";
  EXPECT_EQ(quorvel::test::WindowText(question), quorvel::test::kNoticeCaption);
  EXPECT_NE(::GetDlgItem(question, IDOK), nullptr) << "OK and Cancel";
  ASSERT_TRUE(quorvel::test::PressDialogButton(question, IDCANCEL));
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return quorvel::test::FindDialog(quorvel_.Id()) == nullptr; }));
  EXPECT_EQ(FileBytes(target), workbook) << "Cancel leaves the file untouched";
}

}  // namespace
}  // namespace qvform
