// Filling the client's save dialogs: which boxes take the target, what they
// take, and when the confirm button is pressed.
#include <gtest/gtest.h>

#include "FakeSaveClient.h"
#include "core/client/ClientDialogs.h"
#include "core/saving/DialogFilling.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using sim::SimPlatform;
using test::DialogPlan;

using test::kFolder;

struct FillFixture {
  SimPlatform s;
  test::FakeSaveClient client{s};
  HWnd chat = client.AddChat();
  RunConfiguration config{u"", u"", u"D:\\Files\\<日期>\\", u"<文件名>", {}, {}};
  Offer record = test::MakeOffer(chat, 1, u"report.docx", {10, 20});
  HWnd dialog = 0;
  std::vector<HWnd> children;
  int decided = 0;
  DialogFill fill{s, config, record, [this](const Offer&) { ++decided; }, {}, {}};

  void Open(std::vector<std::pair<Text, Text>> kids, const Text& title = qq::kSaveAsDialogTitle) {
    DialogPlan plan;
    plan.title = title;
    plan.children = std::move(kids);
    plan.closeAfterEnterMs = std::nullopt;
    dialog = client.OpenDialog(chat, plan);
    children = s.desktop.EnumChildWindows(dialog);
  }
  // One pass, as EnumChildWindows would run it; how many children were visited.
  std::size_t Pass(bool (*callback)(HWnd, DialogFill&)) {
    std::size_t visited = 0;
    for (HWnd child : s.desktop.EnumChildWindows(dialog)) {
      ++visited;
      if (!callback(child, fill)) break;
    }
    return visited;
  }
  Text TextOf(HWnd window) { return s.desktop.GetWindowText(window, 1024); }
  int EntersTo(HWnd button) {
    int n = 0;
    for (const auto& m : s.desktop.MessagesTo(button))
      if (m.msg == win::WM_KEYDOWN && m.wParam == win::VK_RETURN && m.lParam == 0) ++n;
    return n;
  }
};

// Only the offer's whole name, with or without its extension, makes a box
// this offer's: a click the chat moved away from may open the dialog of an
// offer whose name lies inside this one's.
TEST(EnumOfferDialogChild, NameBoxMatchesOnlyWhenItShowsTheOfferedName) {
  struct Case {
    const char* label;
    Text caption;
    bool matches;
    Text offered = u"report.docx";
    std::vector<Text> chatNames = {};  // the chat's offers, this one's among them
  };
  const std::vector<Case> cases = {
      {"whole name", u"report.docx", true},
      {"without extension", u"report", true},
      {"part of the name", u"rep", false},
      {"another offer's name inside this one's", u"1.png", false, u"IMG_2021.jpg"},
      {"this name inside another offer's", u"report.docx.bak", false},
      {"file-type filter", u"所有文件(*.*)", false},
      {"empty box", u"", false},
      {"another name", u"invoice.docx", false},
      {"numbered", u"report(1).docx", false},
      {"a stem another offer of the chat shares", u"report", false, u"report.docx", {u"report.docx", u"report.pdf"}},
      {"the whole name though another shares its stem", u"report.docx", true, u"report.docx",
       {u"report.docx", u"report.pdf"}},
      {"a stem no other offer of the chat has", u"report", true, u"report.docx", {u"report.docx", u"invoice.pdf"}},
  };
  for (const auto& c : cases) {
    FillFixture f;
    f.record.offeredName = c.offered;
    f.fill.chatNames = c.chatNames;
    f.Open({{u"Edit", c.caption}, {u"Button", u"保存(&S)"}});
    f.Pass(EnumOfferDialogChild);
    const Text expected = c.matches ? Text(kFolder) + c.offered : c.caption;
    EXPECT_EQ(f.TextOf(f.children[0]), expected) << c.label;
    EXPECT_EQ(f.record.nameBox, c.matches ? f.children[0] : 0u) << c.label;
    EXPECT_EQ(f.EntersTo(f.children[1]), c.matches ? 1 : 0) << c.label;
  }
}

// The client's dialog stops answering: a name box that did not take the
// target is not filled, and the dialog is not confirmed with what it shows.
// The target stays the one chosen first when the box answers again.
TEST(EnumOfferDialogChild, ANameBoxThatDoesNotTakeTheTargetIsNotFilled) {
  FillFixture f;
  f.Open({{u"Edit", u"report"}, {u"Button", u"保存(&S)"}});
  f.s.desktop.SetAnswering(f.children[0], false);
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.record.nameBox, 0u);
  EXPECT_EQ(f.EntersTo(f.children[1]), 0);
  EXPECT_EQ(f.TextOf(f.children[0]), u"report");

  f.s.desktop.SetAnswering(f.children[0], true);
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.record.nameBox, f.children[0]);
  EXPECT_EQ(f.TextOf(f.children[0]), Text(kFolder) + u"report.docx");
  EXPECT_EQ(f.EntersTo(f.children[1]), 1);
  EXPECT_EQ(f.decided, 1);
}

TEST(EnumOfferDialogChild, EmptyWindowTextFallsBackToTheControlsOwnText) {
  FillFixture f;
  f.Open({{u"ComboBox", u""}, {u"Button", u"保存(&S)"}});
  f.s.desktop.SetControlText(f.children[0], u"report");
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.record.saveName, Text(kFolder) + u"report.docx");
  EXPECT_EQ(f.TextOf(f.children[0]), f.record.saveName);
}

TEST(EnumOfferDialogChild, FolderOfferFillsEveryNameBoxWithTheFolder) {
  FillFixture f;
  f.record.offeredName = u"Photos";
  f.fill.kind = OfferKind::Folder;
  f.Open({{u"ComboBox", u"所有文件"}, {u"Edit", u""}, {u"Static", u"x"}, {u"Button", u"确定"}},
         qq::kBrowseFolderDialogTitle);
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.TextOf(f.children[0]), kFolder);
  EXPECT_EQ(f.TextOf(f.children[1]), kFolder);
  EXPECT_EQ(f.TextOf(f.children[2]), u"x");
  EXPECT_EQ(f.record.nameBox, f.children[1]);  // the last box met
  EXPECT_EQ(f.record.targetFolder, kFolder);
  EXPECT_TRUE(f.s.files.DirectoryExists(kFolder));
}

TEST(EnumOfferDialogChild, ExistingFileMakesTheTargetANumberedName) {
  FillFixture f;
  f.s.files.AddFile(Text(kFolder) + u"report.docx");
  f.Open({{u"Edit", u"report"}, {u"Button", u"保存(&S)"}});
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.record.saveName, Text(kFolder) + u"report(1).docx");
}

TEST(EnumOfferDialogChild, FileNameTemplateIsExpandedForTheOffer) {
  FillFixture f;
  f.config.saveName = u"<QQ>-<昵称>-<文件名>";
  f.Open({{u"Edit", u"report"}, {u"Button", u"保存(&S)"}});
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.record.saveName, Text(kFolder) + u"10001-张三-report.docx");
}

TEST(IsConfirmButton, ButtonsCaptionedSaveOrOk) {
  const std::vector<std::tuple<Text, Text, bool>> cases = {
      {u"Button", u"保存(&S)", true}, {u"Button", u"确定", true},  {u"Button", u"取消", false},
      {u"Static", u"保存", false},    {u"button", u"保存", false}, {u"Button", u"", false},
  };
  for (const auto& [cls, caption, confirms] : cases)
    EXPECT_EQ(IsConfirmButton(DialogChild{cls, caption}), confirms) << TextToUtf8(cls) << " " << TextToUtf8(caption);
}

TEST(EnumOfferDialogChild, ConfirmMetBeforeTheNameBoxIsPressedRightAfterTheFirstBox) {
  FillFixture f;
  f.Open({{u"Button", u"保存(&S)"}, {u"Edit", u"report"}, {u"Edit", u"report"}});
  EXPECT_EQ(f.Pass(EnumOfferDialogChild), 2u);  // stopped at the first box
  EXPECT_EQ(f.EntersTo(f.children[0]), 1);
  EXPECT_EQ(f.TextOf(f.children[1]), Text(kFolder) + u"report.docx");
  EXPECT_EQ(f.TextOf(f.children[2]), u"report");
}

TEST(EnumOfferDialogChild, TargetIsDecidedOnceAndBeforeThePress) {
  FillFixture f;
  f.Open({{u"Edit", u"report"}, {u"Button", u"保存(&S)"}});
  int entersWhenDecided = -1;
  f.fill.targetDecided = [&](const Offer&) { entersWhenDecided = f.EntersTo(f.children[1]); ++f.decided; };
  f.Pass(EnumOfferDialogChild);
  f.Pass(EnumOfferDialogChild);
  EXPECT_EQ(f.decided, 1);
  EXPECT_EQ(entersWhenDecided, 0);
  // The box now holds the full path and no longer shows the offer, but the
  // Enter goes again because the box is known.
  EXPECT_EQ(f.EntersTo(f.children[1]), 2);
}

TEST(EnumBatchDialogChild, WritesTheFolderWithItsBackslashIntoEveryBox) {
  FillFixture f;
  f.record.offeredName = u"a.txt";
  f.fill.batchNames = {u"a.txt", u"b.txt"};
  f.Open({{u"Edit", u"所有文件(*.*)"}, {u"ComboBox", u""}, {u"Button", u"确定"}}, qq::kBrowseFolderDialogTitle);
  f.Pass(EnumBatchDialogChild);
  EXPECT_EQ(f.TextOf(f.children[0]), kFolder);
  EXPECT_EQ(f.TextOf(f.children[1]), kFolder);
  EXPECT_EQ(f.EntersTo(f.children[2]), 1);
  EXPECT_EQ(f.record.targetFolder, kFolder);
  EXPECT_EQ(f.decided, 1);
}

// The client writes each file of a batch under its offered name and would
// replace a file that stands there already.
TEST(EnumBatchDialogChild, OfferedNameAlreadyInTheFolderSendsTheBatchToAFreshSubfolder) {
  struct Case {
    const char* label;
    std::vector<Text> existing;  // under the expanded folder; a trailing "\" makes a folder
    Text chosen;                 // under the expanded folder
  };
  const std::vector<Case> cases = {
      {"nothing in the way", {u"c.txt"}, u""},
      {"a file of an offered name", {u"b.txt"}, u"(1)\\"},
      {"a folder of an offered name", {u"a.txt\\"}, u"(1)\\"},
      {"numbered folders taken", {u"b.txt", u"(1)\\", u"(2)"}, u"(3)\\"},
  };
  for (const auto& c : cases) {
    FillFixture f;
    for (const auto& e : c.existing) {
      if (e.ends_with(u'\\'))
        f.s.files.AddDirectory(Text(kFolder) + e);
      else
        f.s.files.AddFile(Text(kFolder) + e);
    }
    f.record.offeredName = u"a.txt";
    f.fill.batchNames = {u"a.txt", u"b.txt"};
    f.Open({{u"Edit", u""}, {u"Button", u"确定"}}, qq::kBrowseFolderDialogTitle);
    f.Pass(EnumBatchDialogChild);
    const Text folder = Text(kFolder) + c.chosen;
    EXPECT_EQ(f.TextOf(f.children[0]), folder) << c.label;
    EXPECT_TRUE(f.s.files.DirectoryExists(folder)) << c.label;
    EXPECT_TRUE(f.s.files.ListDirectory(folder).empty() || c.chosen.empty()) << c.label;
  }
}

TEST(PressDialogButton, PostsEnterKeyDownOnly) {
  SimPlatform s;
  sim::SimWindowSpec spec;
  spec.className = u"Button";
  const HWnd button = s.desktop.CreateWindow(spec);
  EXPECT_TRUE(PressDialogButton(s, button));
  const auto sent = s.desktop.MessagesTo(button);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msg, win::WM_KEYDOWN);
  EXPECT_EQ(sent[0].wParam, win::VK_RETURN);
  EXPECT_EQ(sent[0].lParam, 0);
  s.desktop.DestroyWindow(button);
  EXPECT_FALSE(PressDialogButton(s, button));
}

// A dialog is looked at again soon while its button waits to be pressed, at
// the usual pace once it is pressed or has kept the save stage a while.
TEST(DialogFillPollMs, QuickUntilPressedOrForAWhile) {
  struct Case {
    const char* label;
    bool boxFilled;
    bool buttonFound;
    std::uint32_t elapsedMs;
    std::int32_t pollMs;
  };
  const std::vector<Case> cases = {
      {"nothing found yet", false, false, 0, kDialogAwaitPollMs},
      {"box filled, no button yet", true, false, 300, kDialogAwaitPollMs},
      {"button, no box yet", false, true, 300, kDialogAwaitPollMs},
      {"pressed", true, true, 0, kDialogPollMs},
      {"still nothing after a while", false, false, kDialogQuickFillMs, kDialogPollMs},
  };
  for (const auto& c : cases) {
    FillFixture f;
    f.record.nameBox = c.boxFilled ? 7 : 0;
    f.record.confirmButton = c.buttonFound ? 8 : 0;
    EXPECT_EQ(DialogFillPollMs(f.fill, c.elapsedMs), c.pollMs) << c.label;
  }
}

// A pressed dialog is waited for at the usual pace, but the wait ends as
// soon as the client has closed it. Times are the simulated clock's.
TEST(AwaitNextDialogLook, EndsWhenTheDialogCloses) {
  FillFixture f;
  f.Open({{u"Edit", u"report.docx"}, {u"Button", u"保存(&S)"}});
  f.record.nameBox = f.children.at(0);
  f.record.confirmButton = f.children.at(1);
  const std::uint32_t before = f.s.clock.GetTickCount();
  f.s.clock.Schedule(30, [&f] { f.s.desktop.DestroyWindow(f.dialog); });
  AwaitNextDialogLook(f.s, f.dialog, f.fill, 0);
  const std::uint32_t waited = f.s.clock.GetTickCount() - before;
  EXPECT_GE(waited, 30u);
  EXPECT_LT(waited, static_cast<std::uint32_t>(kDialogPollMs));
  // One still open is waited for the whole look.
  f.Open({{u"Edit", u"report.docx"}, {u"Button", u"保存(&S)"}});
  const std::uint32_t again = f.s.clock.GetTickCount();
  AwaitNextDialogLook(f.s, f.dialog, f.fill, 0);
  EXPECT_GE(f.s.clock.GetTickCount() - again, static_cast<std::uint32_t>(kDialogPollMs));
}

}  // namespace
}  // namespace quorvel
