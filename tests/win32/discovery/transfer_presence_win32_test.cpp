// A transfer is seen in the client's chat window by its file name: listed
// while the file arrives, gone once it has, whatever the message view keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ClientLayout.h"
#include "StandInClient.h"
#include "core/discovery/NameSearch.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace {

using quorvel::test::Json;

// Rows: 0 MsgView, 1 its copy of the name (kept for ever), 2 the offer's
// item, 3 its text, 4 its "另存为". The transfer runs until the finish file
// appears.
Json Scenario(const std::wstring& finishFile) {
  Json scenario = Json::parse(R"({
    "qq": "11223344",
    "windows": [{"kind": "chat", "title": "王五", "size": [800, 600], "tree": [
      {"role": 20, "name": "MsgView", "children": [{"role": 41, "name": "t.txt"}]},
      {"role": 34, "name": "t.txt", "children": [{"role": 41, "name": "t.txt"}, {"role": 43, "name": "另存为"}]}]}],
    "offers": {"t.txt": {"bytes": 4096, "duration_ms": 0}}})");
  scenario["offers"]["t.txt"]["finish_on_file"] = quorvel::test::Narrow(finishFile);
  return scenario;
}

// The transfer watcher asks from a worker thread of its own apartment.
bool Listed(quorvel::Platform& p, HWND window, const quorvel::Text& name) {
  bool listed = false;
  std::thread([&] {
    const auto apartment = p.accessibility.JoinMultithreadedApartment();
    listed = quorvel::FindAccNameInWindow(p, quorvel::win32::FromHwnd(window), name);
  }).join();
  return listed;
}

// The save dialog's name box: the Edit or ComboBox that shows the offered
// name. The dialog belongs to the client, so its text is asked for.
HWND NameBoxShowing(HWND dialog, const std::wstring& text) {
  struct Search {
    std::wstring text;
    HWND found = nullptr;
  } search{text};
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[32] = {}, shown[MAX_PATH] = {};
        ::GetClassNameW(child, cls, 32);
        ::SendMessageW(child, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(shown));
        const std::wstring kind = cls;
        if ((kind == L"Edit" || kind == L"ComboBox") && s->text == shown) s->found = child;
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class TargetFolder {
 public:
  TargetFolder() : path_(quorvel::test::TempPath(L"transfer")) { ::CreateDirectoryW(path_.c_str(), nullptr); }
  ~TargetFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
  }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

TEST(FindAccNameWin32, NameIsListedWhileTheTransferRunsAndGoneWhenItEnds) {
  quorvel::win32::Win32Platform system;
  quorvel::Platform& p = system.AsPlatform();
  TargetFolder folder;
  const std::wstring finish = folder.Path() + L"\\finish";
  quorvel::test::StandInClient client;
  ASSERT_TRUE(client.Start(Scenario(finish)));
  const HWND chat = client.Window("王五");
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(Listed(p, chat, u"t.txt"));
  EXPECT_FALSE(Listed(p, chat, u"u.txt"));

  // A user's click on the control, then the save dialog filled and confirmed.
  const quorvel::Point control = quorvel::test::ClientRowPoint(4, 1);
  const LPARAM at = MAKELPARAM(control.x, control.y);
  ASSERT_TRUE(::PostMessageW(chat, WM_LBUTTONDOWN, MK_LBUTTON, at));
  ASSERT_TRUE(::PostMessageW(chat, WM_LBUTTONUP, 0, at));
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return client.Has("dialog_opened", {{"offer", "t.txt"}}); }));
  const HWND dialog = quorvel::test::HandleOf(client.Find("dialog_opened", {{"offer", "t.txt"}})["hwnd"]);
  HWND nameBox = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return (nameBox = NameBoxShowing(dialog, L"t.txt")) != nullptr; }));
  const std::wstring target = folder.Path() + L"\\t.txt";
  ::SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
  ASSERT_TRUE(::PostMessageW(::GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_RETURN, 0));
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return client.Has("transfer_started", {{"offer", "t.txt"}}); }));
  EXPECT_EQ(client.Find("transfer_started", {{"offer", "t.txt"}})["path"], quorvel::test::Narrow(target));

  EXPECT_TRUE(Listed(p, chat, u"t.txt"));
  ASSERT_FALSE(client.Has("transfer_finished"));

  ASSERT_TRUE(std::ofstream(std::filesystem::path(finish)).put('\n'));
  // The client looks for the file every 50 ms.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return client.Has("transfer_finished", {{"offer", "t.txt"}}); }));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return !Listed(p, chat, u"t.txt"); }));
  EXPECT_NE(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
