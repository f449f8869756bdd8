// Telling the client's save and folder dialogs for a chat window by what they
// are, whatever language the system's dialogs speak.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeSaveClient.h"
#include "core/client/ClientDialogs.h"
#include "platform/QQClient.h"
#include "platform/sim/SimPlatform.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

// Process id given to the chat window and, by default, to the dialogs opened on a Desk. Tests that
// need another program pass 9, so a process mismatch is a difference in this number alone.
constexpr std::uint32_t kClient = 7;

// One child control of a dialog to be built. A control written without an id gets 0, which none of
// the two builders below use.
struct Control {
  Text className;
  Text caption;
  int id = 0;
};

// The system's save dialog: the file-name box (cmb13) and its OK button.
std::vector<Control> SaveDialogControls(const Text& ok) {
  // The box and the edit carry the same cmb13 id, so the id alone doesn't tell one from the other.
  // Only the OK caption varies with the caller.
  return {{u"Static", u"File &name:", 0x442}, {u"ComboBox", u"a.txt", win::cmb13}, {u"Edit", u"a.txt", win::cmb13},
          {u"ComboBox", u"所有文件(*.*)", 0x470}, {u"Button", ok, win::IDOK}, {u"Button", u"Cancel", win::IDCANCEL}};
}
std::vector<Control> FolderDialogControls(const Text& ok) {
  // No control here has a file-name id. The prompt stays Chinese even where the test passes an
  // English OK caption.
  return {{u"Static", u"请选择保存文件的文件夹:", 0x3742}, {u"Edit", u"", 0x3744}, {u"Button", ok, win::IDOK},
          {u"Button", u"Cancel", win::IDCANCEL}};
}

struct Desk {
  // Must stay declared before chat: members are initialized in order, and the initializer of chat
  // already creates a window on this desktop.
  SimPlatform s;
  HWnd chat = Window(u"TXGuiFoundation", u"张三", 0, kClient);

  // An owner of 0 makes a window that no other window owns.
  HWnd Window(const Text& cls, const Text& title, HWnd owner, std::uint32_t process, bool visible = true) {
    sim::SimWindowSpec spec;
    spec.className = cls;
    spec.title = title;
    spec.owner = owner;
    spec.processId = process;
    spec.visible = visible;
    return s.desktop.CreateWindow(spec);
  }
  HWnd Dialog(const Text& title, const std::vector<Control>& controls, HWnd owner, std::uint32_t process = kClient,
              bool visible = true) {
    const HWnd dialog = Window(qq::kDialogClass, title, owner, process, visible);
    for (const auto& c : controls) {
      // Only the dialog itself gets a process, owner and visibility from the caller; its controls
      // are tied to it by parent alone and keep the spec's defaults for the rest.
      sim::SimWindowSpec child;
      child.className = c.className;
      child.title = c.caption;
      child.controlId = c.id;
      child.parent = dialog;
      s.desktop.CreateWindow(child);
    }
    return dialog;
  }
};

TEST(ClientDialogKindOf, TellsTheDialogByItsControls) {
  struct Case {
    const char* label;
    std::vector<Control> controls;
    // An empty value means the dialog is neither kind, as for the message box, which has an OK
    // button but nothing else that tells.
    std::optional<ClientDialogKind> kind;
  };
  const std::vector<Case> cases = {
      {"English save dialog", SaveDialogControls(u"&Save"), ClientDialogKind::SaveAs},
      {"Chinese save dialog", SaveDialogControls(u"保存(&S)"), ClientDialogKind::SaveAs},
      {"older save dialog (edt1)", {{u"Edit", u"a.txt", win::edt1}, {u"Button", u"Save", win::IDOK}},
       ClientDialogKind::SaveAs},
      {"English folder dialog", FolderDialogControls(u"OK"), ClientDialogKind::BrowseFolder},
      {"Chinese folder dialog", FolderDialogControls(u"确定"), ClientDialogKind::BrowseFolder},
      {"message box", {{u"Static", u"文件已存在", 0xFFFF}, {u"Button", u"OK", win::IDOK}}, std::nullopt},
      {"box without an OK button", {{u"Edit", u"", 100}, {u"Button", u"Cancel", win::IDCANCEL}}, std::nullopt},
      {"nothing in it", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    Desk d;
    // The title is the same meaningless word in each case, so the answer can only come from the
    // controls.
    const HWnd dialog = d.Dialog(u"whatever", c.controls, d.chat);
    EXPECT_EQ(ClientDialogKindOf(d.s, dialog), c.kind) << c.label;
  }
}

TEST(FindClientDialog, FindsTheChatsDialogsByWhatTheyAre) {
  Desk d;
  const HWnd save = d.Dialog(u"Save As", SaveDialogControls(u"&Save"), d.chat);
  EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::SaveAs), save);
  // With just the save dialog open, asking for the other kind must give 0 rather than the nearest
  // dialog.
  EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::BrowseFolder), 0u);
  const HWnd folder = d.Dialog(u"Browse For Folder", FolderDialogControls(u"OK"), d.chat);
  EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::BrowseFolder), folder);
  EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::SaveAs), save);
}

TEST(FindClientDialog, TheChineseTitleIsTheFirstMatch) {
  Desk d;
  // Titled as on a Chinese system, though its controls tell nothing.
  const HWnd titled = d.Dialog(qq::kSaveAsDialogTitle, {{u"Edit", u"a.txt"}}, d.chat);
  // Opened second and recognizable by its controls, yet the titled one is expected first. Once
  // that one is destroyed, the same search has to fall back to this one.
  const HWnd known = d.Dialog(u"Save As", SaveDialogControls(u"&Save"), d.chat);
  EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::SaveAs), titled);
  d.s.desktop.DestroyWindow(titled);
  EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::SaveAs), known);
}

TEST(FindClientDialog, NeverTakesADialogThatIsNotTheChatsOwn) {
  struct Case {
    const char* label;
    std::function<HWnd(Desk&)> open;
  };
  // The cases break different conditions: the second differs from a valid dialog only in its
  // process, the third and fourth only in the owner, the last only in visibility.
  const std::vector<Case> cases = {
      {"another program's, owned by its own window",
       [](Desk& d) { return d.Dialog(u"Save As", SaveDialogControls(u"&Save"), d.Window(u"Notepad", u"", 0, 9), 9); }},
      {"another program's, owned by the chat window",
       [](Desk& d) { return d.Dialog(u"Save As", SaveDialogControls(u"&Save"), d.chat, 9); }},
      {"another chat window's",
       [](Desk& d) {
         return d.Dialog(u"Save As", SaveDialogControls(u"&Save"), d.Window(u"TXGuiFoundation", u"李四", 0, kClient));
       }},
      {"one owned by no window", [](Desk& d) { return d.Dialog(u"Save As", SaveDialogControls(u"&Save"), 0); }},
      {"one not shown yet",
       [](Desk& d) { return d.Dialog(u"Save As", SaveDialogControls(u"&Save"), d.chat, kClient, false); }},
  };
  for (const auto& c : cases) {
    Desk d;
    // Proves the dialog was really created, so that the 0 expected next means it was refused and
    // not that there was nothing to find.
    ASSERT_NE(c.open(d), 0u) << c.label;
    EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::SaveAs), 0u) << c.label;
  }
}

TEST(FindClientDialog, AnotherProgramsDialogOnTopNeitherHidesTheChatsNorIsTaken) {
  // Run once with the Chinese title and once with an English one, so both the match by title and
  // the match by controls must skip the foreign dialog.
  for (const Text& title : {Text(qq::kSaveAsDialogTitle), Text(u"Save As")}) {
    Desk d;
    const HWnd own = d.Dialog(title, SaveDialogControls(u"&Save"), d.chat);
    // Created after the chat's own dialog, with the same title and controls; only its process and
    // owner differ.
    d.Dialog(title, SaveDialogControls(u"&Save"), d.Window(u"Notepad", u"", 0, 9), 9);
    EXPECT_EQ(FindClientDialog(d.s, d.chat, ClientDialogKind::SaveAs), own);
  }
}

// A box the client shows for a chat names the transfer it is about: closed
// unread, it is lost to that transfer's watcher.
TEST(CloseChatDialogs, ReadsEveryMessageBoxBeforeItIsClosed) {
  Desk d;
  // Listed in sorted order, since the texts first differ at "a" and "b". The result is sorted
  // before comparing, so the order in which the boxes are closed doesn't matter.
  const std::vector<Text> said = {u"磁盘空间不足，文件“a.txt”接收失败。", u"磁盘空间不足，文件“b.txt”接收失败。"};
  for (const Text& text : said) test::ShowClientErrorBox(d.s, d.chat, text, kClient);
  std::vector<Text> read = CloseChatDialogs(d.s, d.chat);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, said);
  // Having read both texts isn't enough: no message box of the chat may be left open.
  EXPECT_EQ(FindClientMessageBox(d.s, d.chat), 0u);
}

}  // namespace
}  // namespace quorvel
