// Quorvel on a Windows of any display language. The client speaks Chinese on
// every system, but the system's own dialogs, buttons and role texts follow
// the system: the same offers are found, saved and closed in Chinese and in
// English.
#include <gtest/gtest.h>

#include "FakeSaveClient.h"
#include "core/discovery/PopupSearch.h"
#include "core/saving/DialogFilling.h"
#include "core/saving/SaveAutomationThread.h"
#include "discovery_fixture.h"

namespace quorvel {
namespace {

using sim::SimPlatform;
using test::DialogPlan;
using test::MakeOffer;

// Selects only what the system words, such as dialog titles and button captions. Offered names and
// the client's own texts stay the same in both languages.
enum class Language { Chinese, English };
const char* Name(Language l) { return l == Language::Chinese ? "Chinese" : "English"; }

// The system's save dialog, as Wine shows it: the client's offered name in
// the file-name box (cmb13), the client's own file-type filter, the OK button.
DialogPlan SystemSaveDialog(Language l, const Text& prefill) {
  DialogPlan plan;
  const bool zh = l == Language::Chinese;
  plan.title = zh ? u"另存为" : u"Save As";
  plan.children = {{u"Static", zh ? u"文件名(&N):" : u"File &name:"},
                   {u"Edit", prefill},
                   {u"ComboBox", u"所有文件(*.*)"},
                   {u"Button", zh ? u"保存(&S)" : u"&Save"},
                   {u"Button", zh ? u"取消" : u"Cancel"}};
  // One id per child, in the same order: OpenSaveDialog indexes this list by child, so a child
  // added without an id would read past its end. The ids don't change with the language, though
  // the captions do.
  plan.controlIds = {0x442, win::cmb13, 0x470, win::IDOK, win::IDCANCEL};
  return plan;
}
// The folder dialog: the client's prompt, a name box for the folder, OK.
DialogPlan SystemFolderDialog(Language l) {
  DialogPlan plan;
  const bool zh = l == Language::Chinese;
  plan.title = zh ? u"浏览文件夹" : u"Browse For Folder";
  // The prompt is the client's text, so it stays Chinese on an English system too; only the title
  // and the two buttons follow the language.
  plan.children = {{u"Static", u"请选择保存文件的文件夹:"},
                   {u"Edit", u""},
                   {u"Button", zh ? u"确定" : u"OK"},
                   {u"Button", zh ? u"取消" : u"Cancel"}};
  plan.controlIds = {0x3742, 0x3744, win::IDOK, win::IDCANCEL};
  return plan;
}

using test::kBatchPoint;
using test::kFolder;
using test::PointOf;

// Members are initialised in the order declared: the platform must come before the client and the
// rig built on it, and the client before the chat it adds.
struct SaveDesk {
  SimPlatform s;
  test::FakeSaveClient client{s};
  test::SaveRig rig{s};
  HWnd chat = client.AddChat();

  // Runs the save thread before returning, while the local starter still exists, so tests can
  // check the results straight after the call. The done callback is empty because nothing here
  // waits for it.
  void Save(std::vector<Offer> batch) {
    SaveThreadStarter starter(rig.services);
    starter.StartSave(std::move(batch), [] {});
    s.threads.RunNext();
  }
  // Keeps the order in which the log holds its targets; the tests compare it with an ordered list.
  std::vector<Text> TargetFiles() {
    std::vector<Text> out;
    for (const auto& t : rig.log->Targets()) out.push_back(t.file);
    return out;
  }
};

TEST(AnyDisplayLanguage, TheSaveRoadsFillAndConfirmTheSystemsDialogs) {
  struct Case {
    const char* label;
    std::vector<Text> offers;
    // Chooses which dialog a click on an offer's own point opens: the folder dialog when true, the
    // save dialog prefilled with the offered name when false.
    bool folderOffer;
  };
  const std::vector<Case> cases = {
      {"one file", {u"a.txt"}, false},
      {"a folder", {u"Photos"}, true},
      {"six offers, one folder dialog", {u"1.png", u"2.png", u"3.png", u"4.png", u"5.png", u"相册"}, false},
  };
  for (const Language language : {Language::Chinese, Language::English}) {
    for (const auto& c : cases) {
      SaveDesk d;
      std::vector<Offer> batch;
      std::vector<Text> expected;
      for (std::size_t i = 0; i < c.offers.size(); ++i) {
        const int at = static_cast<int>(i);
        batch.push_back(MakeOffer(d.chat, 10 + at, c.offers[i], PointOf(at)));
        // The target is the folder followed directly by the offered name, so the first case
        // expects kFolder with "a.txt" appended.
        expected.push_back(Text(kFolder) + c.offers[i]);
        d.client.OnClick(d.chat, PointOf(at),
                         c.folderOffer ? SystemFolderDialog(language) : SystemSaveDialog(language, c.offers[i]));
      }
      // The batch point is prepared in every case, even for one offer. Which click the save really
      // makes shows only in the number of dialogs opened.
      d.client.OnClick(d.chat, kBatchPoint, SystemFolderDialog(language));
      d.Save(batch);

      const std::string label = std::string(Name(language)) + ", " + c.label;
      // One dialog must serve the whole batch: the six offers have a save dialog waiting at each
      // of their points, yet only the shared folder dialog may open.
      ASSERT_EQ(d.client.Opened().size(), 1u) << label;
      EXPECT_EQ(d.client.Confirmed().size(), 1u) << label;
      EXPECT_EQ(d.TargetFiles(), expected) << label;
      EXPECT_EQ(d.rig.Watched(), c.offers.size()) << label << ": every offer watched";
    }
  }
}

TEST(AnyDisplayLanguage, AUsersSaveDialogInAnotherProgramIsNeverTouched) {
  SaveDesk d;
  sim::SimWindowSpec spec;
  spec.className = u"Notepad";
  // Any process but the client's will do. The dialog opened over Notepad has the same captions and
  // control ids as the client's, so those can't tell the two apart.
  spec.processId = 9;
  const HWnd notepad = d.s.desktop.CreateWindow(spec);
  d.client.OnClick(d.chat, PointOf(0), SystemSaveDialog(Language::English, u"a.txt"));
  // The user's own dialog comes up over the client's while it is filled.
  HWnd users = 0;
  // Scheduled before the save starts, so that it falls due on the simulated clock while the save
  // is running.
  d.s.clock.Schedule(550, [&] {
    users = d.client.OpenDialog(notepad, SystemSaveDialog(Language::English, u"a.txt"));
  });
  d.Save({MakeOffer(d.chat, 1, u"a.txt", PointOf(0))});
  // Stops the test if the save ended before 550 ms: with no user's dialog opened, the checks below
  // would prove nothing.
  ASSERT_NE(users, 0u);
  EXPECT_TRUE(d.s.desktop.IsWindow(users));
  EXPECT_TRUE(d.s.desktop.MessagesTo(users).empty());
  // The children are checked as well, since text typed into the name box or a click on a button
  // would go to them and not to the dialog.
  for (HWnd child : d.s.desktop.EnumChildWindows(users)) EXPECT_TRUE(d.s.desktop.MessagesTo(child).empty());
  EXPECT_EQ(d.TargetFiles(), std::vector<Text>{Text(kFolder) + u"a.txt"});
}

TEST(AnyDisplayLanguage, AClientMessageBoxIsNotTakenForAFolderDialog) {
  SaveDesk d;
  DialogPlan box;
  box.title = u"QQ";
  // An OK button with the usual id is present, as in the folder dialog, but there is no Edit box
  // for a folder. The button alone must not be enough.
  box.children = {{u"Static", u"对方已取消了文件的发送"}, {u"Button", u"OK"}};
  box.controlIds = {0xFFFF, win::IDOK};
  box.closeAfterEnterMs = std::nullopt;
  d.client.OnClick(d.chat, PointOf(0), box);
  d.Save({MakeOffer(d.chat, 1, u"Photos", PointOf(0))});
  ASSERT_EQ(d.client.Opened().size(), 1u);
  // Neither filled nor confirmed: read, it is only asked to close, as every
  // box of the client is once read.
  const HWnd opened = d.client.Opened()[0];
  for (const auto& m : d.s.desktop.MessagesTo(opened)) EXPECT_EQ(m.msg, win::WM_CLOSE);
  for (HWnd child : d.s.desktop.EnumChildWindows(opened)) EXPECT_TRUE(d.s.desktop.MessagesTo(child).empty());
  EXPECT_TRUE(d.rig.log->Targets().empty());
}

TEST(AnyDisplayLanguage, TheConfirmButtonIsTheOkButtonOrOneCaptionedInChinese) {
  // Each child is class, caption and control id. With id 0 only the Chinese captions confirm, so
  // "&Save" needs IDOK to count; IDOK on a toolbar does not count, because the class must be
  // Button.
  const std::vector<std::tuple<DialogChild, bool>> cases = {
      {{u"Button", u"保存(&S)", 0}, true},  {{u"Button", u"确定", 0}, true},     {{u"Button", u"&Save", win::IDOK}, true},
      {{u"Button", u"OK", win::IDOK}, true}, {{u"Button", u"Cancel", win::IDCANCEL}, false},
      {{u"Button", u"&Save", 0}, false},     {{u"ToolbarWindow32", u"", win::IDOK}, false},
  };
  for (const auto& [child, confirms] : cases)
    EXPECT_EQ(IsConfirmButton(child), confirms) << TextToUtf8(child.caption) << " " << child.controlId;
}

// The system's save dialog of a process, owned by a window of it.
HWnd OpenSaveDialog(SimPlatform& s, Language l, HWnd owner, std::uint32_t process) {
  sim::SimWindowSpec spec;
  spec.className = qq::kDialogClass;
  spec.title = l == Language::Chinese ? u"另存为" : u"Save As";
  spec.owner = owner;
  spec.processId = process;
  const HWnd dialog = s.desktop.CreateWindow(spec);
  const DialogPlan plan = SystemSaveDialog(l, u"");
  // Creates the children in the plan's order, each with the id at the same index, so this dialog
  // has the same controls as those the fake save client opens.
  for (std::size_t i = 0; i < plan.children.size(); ++i) {
    sim::SimWindowSpec child;
    child.className = plan.children[i].first;
    child.title = plan.children[i].second;
    child.controlId = plan.controlIds[i];
    child.parent = dialog;
    s.desktop.CreateWindow(child);
  }
  return dialog;
}

// The popup's "另存为" makes the client open the system's save dialog, which
// is closed unsaved; a user's save dialog in another program stays open.
TEST(AnyDisplayLanguage, ThePopupsSaveDialogIsClosedAndNoOtherProgramsIs) {
  for (const Language language : {Language::Chinese, Language::English}) {
    testing::ClientDesk d;
    const HWnd popup = d.AddWindow(u"TXGuiFoundation", u"", {500, 400, 720, 535});
    d.sim.accessibility.SetTree(popup, testing::Pane(u"root", {testing::At(testing::Button(u"另存为"), 530, 470)}));
    const HWnd notepad = d.AddWindow(u"Notepad", u"", {0, 0, 600, 400}, testing::kClientPid + 1);
    // Open before the popup is clicked, so the search for the client's dialog meets a matching one
    // of another process from the start.
    const HWnd users = OpenSaveDialog(d.sim, language, notepad, testing::kClientPid + 1);
    HWnd clients = 0;
    d.sim.desktop.SetHandler(popup, [&](const sim::SimMessage& m) -> std::intptr_t {
      // The dialog follows the button's release, not its press, and only after 500 ms, so
      // ClickPopupSaveAs has to keep looking for it.
      if (m.msg == win::WM_LBUTTONUP)
        d.sim.clock.Schedule(500, [&] { clients = OpenSaveDialog(d.sim, language, popup, testing::kClientPid); });
      return 0;
    });
    ClickPopupSaveAs(d.sim, popup);
    ASSERT_NE(clients, 0u) << Name(language);
    // Counts only WM_CLOSE, so other messages to a dialog don't matter; the client's must get
    // exactly one, not one per look.
    const auto closes = [&](HWnd dialog) {
      int n = 0;
      for (const auto& m : d.sim.desktop.MessagesTo(dialog)) n += m.msg == win::WM_CLOSE ? 1 : 0;
      return n;
    };
    EXPECT_EQ(closes(clients), 1) << Name(language);
    EXPECT_EQ(closes(users), 0) << Name(language);
    // The dialog opens 500 ms after the release, so a total of 600 ms leaves at most 100 ms
    // between its opening and the end of the call.
    EXPECT_EQ(d.sim.clock.ElapsedMs(), 600u) << Name(language) << ": closed at the third look";
  }
}

// The walk tells a link by its role number, so it finds the same offers
// whatever text the system gives the role.
TEST(AnyDisplayLanguage, OneWalkFindsTheSameOffersOnEverySystem) {
  using namespace testing;
  const Text saveAs = u"另存为";
  // Each tree comes from a function, so every desk gets fresh nodes. A link hides the items after
  // it in its own pane, but not those of the parent: in the second case x.txt is lost and b.zip is
  // still found. In the third, a link captioned like the save button makes no offer.
  const std::vector<std::pair<std::function<Node()>, std::vector<std::string>>> cases = {
      {[&] { return Pane(u"root", {Link(u"http://q.q"), Item(u"a.txt", {Button(saveAs)})}); }, {}},
      {[&] { return Pane(u"root", {Pane(u"p", {Link(u"l"), Item(u"x.txt", {Button(saveAs)})}), Item(u"b.zip", {Button(saveAs)})}); },
       {"b.zip"}},
      {[&] { return Pane(u"root", {Item(u"a.txt", {Link(saveAs), Button(u"y")})}); }, {}},
      {[&] { return Pane(u"root", {Item(u"a.txt", {Button(saveAs)}), Item(u"b.zip", {Button(saveAs)})}); },
       {"a.txt", "b.zip"}},
  };
  for (const Language language : {Language::Chinese, Language::English}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      ClientDesk d;
      // The Chinese run keeps the simulation's default role texts. The English ones must be set
      // before the search, which reads the tree; roles not listed get the fallback text.
      if (language == Language::English)
        d.sim.accessibility.SetRoleTexts({{20, u"grouping"}, {30, u"link"}, {34, u"list item"}, {41, u"text"},
                                          {43, u"push button"}},
                                         u"unknown object");
      d.Search(d.AddChat(u"张三", cases[i].first()));
      std::vector<std::string> found;
      // Offers joins all batches in order, so the last case passes whether its two files were
      // handed over together or one by one, but a.txt must come first.
      for (const auto& o : d.Offers()) found.push_back(Utf8(o.offeredName));
      EXPECT_EQ(found, cases[i].second) << Name(language) << ", case " << i;
    }
  }
}

}  // namespace
}  // namespace quorvel
