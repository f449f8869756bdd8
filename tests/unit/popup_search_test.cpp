// The popup's "另存为" and the search for a name still shown in a window.
#include <gtest/gtest.h>

#include "core/discovery/NameSearch.h"
#include "core/discovery/PopupSearch.h"
#include "discovery_fixture.h"
#include "platform/Primitives.h"

namespace quorvel {
namespace {

using namespace quorvel::testing;

// One left-button press as the popup received it: point is the message's lParam, with client x in
// the low word and y in the high word, and tick is the virtual tick count of the event.
struct Click {
  std::intptr_t point;
  std::uint32_t tick;
};

// A simulated desktop with one popup whose top-left corner lies at screen (500, 400). Controls are
// placed in screen coordinates while clicks arrive in client coordinates, so the expected points
// below are the control's position minus that corner. The handlers capture this, so a desk has to
// stay where it was built.
struct PopupDesk : ClientDesk {
  HWnd popup = 0;
  std::vector<HWnd> dialogs;

  explicit PopupDesk(Node tree) {
    popup = AddWindow(u"TXGuiFoundation", u"", {500, 400, 720, 535});
    sim.accessibility.SetTree(popup, std::move(tree));
  }
  // The client opens its save dialog this long after each click.
  void OpenDialogAfterClick(std::uint64_t ms) {
    // Reacts to the button release, so a press and release pair opens a single dialog. The opening
    // is scheduled on the virtual clock and therefore happens while the code under test is
    // waiting, not during the click itself.
    sim.desktop.SetHandler(popup, [this, ms](const sim::SimMessage& m) -> std::intptr_t {
      if (m.msg != win::WM_LBUTTONUP) return 0;
      sim.clock.Schedule(ms, [this] {
        const HWnd dialog = AddWindow(u"#32770", u"另存为", {0, 0, 400, 300});
        dialogs.push_back(dialog);
        sim.desktop.SetHandler(dialog, [this, dialog](const sim::SimMessage& close) -> std::intptr_t {
          // The dialog goes away in a separately scheduled step rather than inside its own message
          // handler, with no virtual time added.
          if (close.msg == win::WM_CLOSE) sim.clock.Schedule(0, [this, dialog] { sim.desktop.DestroyWindow(dialog); });
          return 0;
        });
      });
      return 0;
    });
  }
  // Counts presses and leaves releases out, so that one full click gives one entry.
  std::vector<Click> Clicks() {
    std::vector<Click> out;
    for (const auto& e : sim.desktop.Events())
      if (e.kind == sim::SimEvent::Kind::Posted && e.message.window == popup && e.message.msg == win::WM_LBUTTONDOWN)
        out.push_back({e.message.lParam, e.tick});
    return out;
  }
  // Does not look at the event kind, so a close request counts whether it was sent or posted.
  std::vector<std::uint32_t> ClosesAt(HWnd dialog) {
    std::vector<std::uint32_t> out;
    for (const auto& e : sim.desktop.Events())
      if (e.message.window == dialog && e.message.msg == win::WM_CLOSE) out.push_back(e.tick);
    return out;
  }
};

TEST(ClickPopupSaveAs, ClicksTheControlAndClosesTheDialogAtTheThirdLook) {
  PopupDesk d(Pane(u"root", {Pane(u"bar", {At(Button(u"另存为"), 530, 470)})}));
  d.OpenDialogAfterClick(500);
  // With the dialog opening at 500 ms and looks 200 ms apart, the looks at 200 and 400 find
  // nothing and the one at 600 finds it.
  const std::uint32_t start = d.sim.clock.GetTickCount();
  ClickPopupSaveAs(d.sim, d.popup);
  const auto clicks = d.Clicks();
  ASSERT_EQ(clicks.size(), 1u);
  // Screen (530, 470) minus the popup's corner (500, 400).
  EXPECT_EQ(clicks[0].point, PackPoint(30, 70));
  EXPECT_EQ(clicks[0].tick, start);
  ASSERT_EQ(d.dialogs.size(), 1u);
  EXPECT_EQ(d.ClosesAt(d.dialogs[0]), std::vector<std::uint32_t>{start + 600});
  EXPECT_EQ(d.sim.clock.GetTickCount(), start + 600);
}

TEST(ClickPopupSaveAs, FindsTheControlBelowChildObjectsGivenByNumber) {
  Node tree = Pane(u"root", {Pane(u"bar", {At(Button(u"另存为"), 530, 470)})});
  sim::ServeObjectChildrenById(*tree);
  PopupDesk d(tree);
  d.OpenDialogAfterClick(500);
  ClickPopupSaveAs(d.sim, d.popup);
  const auto clicks = d.Clicks();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].point, PackPoint(30, 70));
}

TEST(ClickPopupSaveAs, LeavesAnotherProgramsSaveDialogOpen) {
  PopupDesk d(Pane(u"root", {At(Button(u"另存为"), 530, 470)}));
  d.OpenDialogAfterClick(500);
  // A user saving a document elsewhere opens a dialog on top of the client's.
  HWnd users = 0;
  // 550 ms falls after the client's dialog opens at 500 and before the look at 600, so both
  // dialogs are open at that look. They share class, title and size; the process id is what tells
  // them apart.
  d.sim.clock.Schedule(550, [&] { users = d.AddWindow(u"#32770", u"另存为", {0, 0, 400, 300}, kClientPid + 1); });
  ClickPopupSaveAs(d.sim, d.popup);
  ASSERT_NE(users, 0u);
  ASSERT_EQ(d.dialogs.size(), 1u);
  EXPECT_EQ(d.ClosesAt(d.dialogs[0]).size(), 1u);
  EXPECT_TRUE(d.ClosesAt(users).empty());
}

TEST(ClickPopupSaveAs, ClicksPushButtonsAndStaticTextsOnly) {
  struct Case {
    const char* label;
    Node control;
    bool clicked;
  };
  // The name has to match as a whole, so a trailing space is enough to rule a button out, and a
  // link is passed over although its name is right.
  const std::vector<Case> cases = {
      {"push button", Button(u"另存为"), true},
      {"static text", StaticText(u"另存为"), true},
      {"link", Link(u"另存为"), false},
      {"other name", Button(u"另存为 "), false},
      {"nameless", Simple(win::ROLE_SYSTEM_PUSHBUTTON, std::nullopt), false},
  };
  for (const auto& c : cases) {
    PopupDesk d(Pane(u"root", {At(c.control, 510, 410)}));
    // No dialog opens here, so the clicked cases run through the full wait, which costs virtual
    // time only.
    ClickPopupSaveAs(d.sim, d.popup);
    EXPECT_EQ(d.Clicks().size(), c.clicked ? 1u : 0u) << c.label;
  }
}

TEST(ClickPopupSaveAs, GivesUpAfterThirtyLooksWithoutADialog) {
  PopupDesk d(Pane(u"root", {At(Button(u"另存为"), 510, 410)}));
  const std::uint32_t start = d.sim.clock.GetTickCount();
  ClickPopupSaveAs(d.sim, d.popup);
  // 30 looks of 200 ms each; the call returns by itself even when the click had no effect.
  EXPECT_EQ(d.sim.clock.GetTickCount() - start, 6000u);
}

TEST(ClickPopupSaveAs, TwoControlsInTwoSubtreesGetTwoClicksEachWithItsWait) {
  // Three controls carry the name but two clicks are expected: once the first button in pane a is
  // clicked, its sibling gets none and the search goes on with pane b.
  PopupDesk d(Pane(u"root", {Pane(u"a", {At(Button(u"另存为"), 510, 410), Button(u"另存为")}),
                            Pane(u"b", {At(StaticText(u"另存为"), 600, 500)})}));
  d.OpenDialogAfterClick(500);
  const std::uint32_t start = d.sim.clock.GetTickCount();
  ClickPopupSaveAs(d.sim, d.popup);
  const auto clicks = d.Clicks();
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].point, PackPoint(10, 10));
  EXPECT_EQ(clicks[1].point, PackPoint(100, 100));
  // The second click waits until the first dialog has been closed at 600. Its own dialog then
  // opens at 1100 and is closed at 1200, which gives the total below.
  EXPECT_EQ(clicks[1].tick, start + 600);
  EXPECT_EQ(d.sim.clock.GetTickCount(), start + 1200);
}

TEST(ClickPopupSaveAs, NothingHappensWithoutAnAccessibleObjectOrALocation) {
  auto lost = Button(u"另存为");
  // The button is found by role and name, but asking for its position fails, so there is no point
  // to click.
  lost->locationResult = kE_FAIL;
  PopupDesk d(Pane(u"root", {lost}));
  ClickPopupSaveAs(d.sim, d.popup);
  const HWnd bare = d.AddWindow(u"TXGuiFoundation", u"", {0, 0, 220, 135});
  ClickPopupSaveAs(d.sim, bare);
  EXPECT_TRUE(d.Clicks().empty());
  // The wait for a dialog follows a click, so without one the call takes no time.
  EXPECT_EQ(d.sim.clock.ElapsedMs(), 0u);
}

TEST(FindAccNameInWindow, FindsTheWholeNameOutsideTheMessageViewAndSearchBoxes) {
  struct Case {
    const char* label;
    Node tree;
    Text name;
    bool found;
  };
  // The search boundaries work on whole subtrees: a pane named MsgView or 搜索 hides what lies below
  // it, yet the MsgView pane's own name is still compared. An object without a name compares as
  // the text "Vide [FALSE]", so that text finds it.
  const std::vector<Case> cases = {
      {"directly under the root", Pane(u"root", {Button(u"a.txt")}), u"a.txt", true},
      {"deeper", Pane(u"root", {Pane(u"p", {Item(u"x", {StaticText(u"a.txt")})})}), u"a.txt", true},
      {"a size appended", Pane(u"root", {Button(u"a.txt(12KB)")}), u"a.txt", false},
      {"case differs", Pane(u"root", {Button(u"A.txt")}), u"a.txt", false},
      {"inside MsgView", Pane(u"root", {Pane(u"MsgView", {Button(u"a.txt")})}), u"a.txt", false},
      {"inside a search box", Pane(u"root", {Pane(u"搜索", {Button(u"a.txt")})}), u"a.txt", false},
      {"MsgView itself is compared", Pane(u"root", {Pane(u"MsgView", {})}), u"MsgView", true},
      {"the root is never compared", Pane(u"a.txt", {}), u"a.txt", false},
      {"no name", Pane(u"root", {Button(u"b"), Simple(41, std::nullopt)}), u"Vide [FALSE]", true},
  };
  // Then the same trees from a client that gives child objects by number only.
  for (const bool byId : {false, true}) {
    for (const auto& c : cases) {
      // This changes the tree in place and the cases are reused, so the pass with ordinary
      // children has to come first.
      if (byId) sim::ServeObjectChildrenById(*c.tree);
      ClientDesk d;
      const HWnd chat = d.AddChat(u"张三", c.tree);
      EXPECT_EQ(FindAccNameInWindow(d.sim, chat, c.name), c.found) << c.label << (byId ? " (by number)" : "");
    }
  }
}

TEST(FindAccNameInWindow, AClosedWindowShowsNothing) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Button(u"a.txt")}));
  d.sim.desktop.DestroyWindow(chat);  // its tree is still served
  EXPECT_FALSE(FindAccNameInWindow(d.sim, chat, u"a.txt"));
  // No accessibility call at all shows that the window is checked before its tree is asked for.
  EXPECT_EQ(d.sim.accessibility.Calls().Total(), 0);
  const HWnd noTree = d.AddWindow(u"TXGuiFoundation", u"李四", {0, 0, 700, 600});
  EXPECT_FALSE(FindAccNameInWindow(d.sim, noTree, u"a.txt"));
}

TEST(FindAccNameInWindow, StopsAtTheFirstMatch) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Button(u"a.txt"), Pane(u"p", {Button(u"b"), Button(u"c")})}));
  EXPECT_TRUE(FindAccNameInWindow(d.sim, chat, u"a.txt"));
  // The one name read is the first button's. The root's name is not asked for, and pane p with its
  // children is not reached.
  EXPECT_EQ(d.sim.accessibility.Calls().Snapshot()["get_accName"], 1);
}

}  // namespace
}  // namespace quorvel
