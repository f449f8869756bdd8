// The window and input primitives against the simulated desktop, in virtual time.
#include <gtest/gtest.h>

#include "platform/Primitives.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel {
namespace {

using sim::SimEvent;
using sim::SimPlatform;

// A new window goes on top of those added before it, so the order of calls decides the z-order the
// tests expect.
HWnd AddTop(SimPlatform& s, const Text& cls, const Text& title, bool visible = true) {
  sim::SimWindowSpec spec;
  spec.className = cls;
  spec.title = title;
  spec.visible = visible;
  return s.desktop.CreateWindow(spec);
}

// An empty classPart or titlePart leaves that property unfiltered; when both are given, a window
// has to satisfy both.
struct FilterCase {
  const char* label;
  Text classPart;
  Text titlePart;
  bool visibleOnly;
  std::vector<int> expected;  // indexes into the windows, top of the z-order first
};

TEST(GetTopWindows, FiltersByClassTitleAndVisibilityInZOrder) {
  SimPlatform s;
  // Created bottom first, so the z-order is: chat, hidden, group, other.
  const HWnd other = AddTop(s, u"Notepad", u"记事本");
  const HWnd group = AddTop(s, u"TXGuiFoundation", u"张三等3人会话");
  const HWnd hidden = AddTop(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_1", false);
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  // The foreground window is the lowest one here. The results still begin with chat, so the
  // listing must start from the top of the z-order and not from the foreground window.
  s.desktop.SetForeground(other);
  const std::vector<HWnd> z{chat, hidden, group, other};

  // Parts match anywhere in the text and with case respected: 会话 finds the group by the end of its
  // title, and 张三 finds both the chat (0) and the group (2), whose title begins with it. The
  // hidden window has the same class, so it shows up where visibleOnly is false.
  const std::vector<FilterCase> cases = {
      {"both empty, hidden too", u"", u"", false, {0, 1, 2, 3}},
      {"both empty, visible only", u"", u"", true, {0, 2, 3}},
      {"class prefix", u"TXGui", u"", true, {0, 2}},
      {"class is case-sensitive", u"txgui", u"", false, {}},
      {"whole class name", u"TXGuiFoundation", u"", false, {0, 1, 2}},
      {"title only", u"", u"会话", false, {2}},
      {"both must match", u"TXGui", u"张三", true, {0, 2}},
      {"both, title misses", u"Notepad", u"张三", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<HWnd> expected;
    for (int i : c.expected) expected.push_back(z[static_cast<std::size_t>(i)]);
    EXPECT_EQ(GetTopWindows(s, c.classPart, c.titlePart, c.visibleOnly), expected) << c.label;
  }
}

TEST(GetTopWindows, WithoutAForegroundWindowEveryTopLevelWindowIsSeen) {
  // A locked workstation has no foreground window; a bare desktop may have
  // the desktop window itself in front.
  for (const bool desktopInFront : {false, true}) {
    SimPlatform s;
    const HWnd group = AddTop(s, u"TXGuiFoundation", u"张三等3人会话");
    const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
    // The desktop window in front must give the same list as no foreground window at all.
    if (desktopInFront) s.desktop.SetForeground(sim::SimDesktop::kDesktopWindow);
    EXPECT_EQ(GetTopWindows(s, u"TXGui", u"", true), (WindowList{chat, group})) << desktopInFront;
  }
  SimPlatform empty;
  EXPECT_TRUE(GetTopWindows(empty, u"", u"", false).empty());
}

TEST(GetTopWindows, MatchesOnlyTheFirst254CharactersOfATitle) {
  SimPlatform s;
  // The title is 258 characters long, so "tail" sits just past the compared part: searching for it
  // finds nothing, while the 254 x's before it still match.
  const HWnd w = AddTop(s, u"C", Text(254, u'x') + u"tail");
  s.desktop.SetForeground(w);
  EXPECT_TRUE(GetTopWindows(s, u"", u"tail", false).empty());
  EXPECT_EQ(GetTopWindows(s, u"", Text(254, u'x'), false), WindowList{w});
}

// What a chat input received, in order: characters as text, the rest as tags.
std::vector<std::string> Typed(SimPlatform& s) {
  // Events are taken without regard to their window, so this suits a desktop with a single target.
  // Modifier presses are key events and the rest are window messages; messages of other kinds
  // leave no tag. The +shift and +alt suffixes show the modifier state at the moment of the
  // message.
  std::vector<std::string> out;
  for (const auto& e : s.desktop.Events()) {
    if (e.kind == SimEvent::Kind::KeyEvent) {
      out.push_back(std::string(e.keyFlags & win::KEYEVENTF_KEYUP ? "up:" : "down:") + std::to_string(e.key));
    } else if (e.message.msg == win::WM_IME_CHAR) {
      out.push_back("char:" + std::to_string(e.message.wParam));
    } else if (e.message.msg == win::WM_KEYDOWN) {
      out.push_back(std::string("keydown:") + std::to_string(e.message.wParam) + (e.shiftDown ? "+shift" : "") +
                    (e.altDown ? "+alt" : ""));
    } else if (e.message.msg == win::WM_KEYUP) {
      out.push_back(std::string("keyup:") + std::to_string(e.message.wParam) + (e.altDown ? "+alt" : ""));
    }
  }
  return out;
}

TEST(SendTextToWindow, TypesCharactersAndShiftEnterForLineBreaks) {
  struct Case {
    Text text;
    std::vector<std::string> expected;
    std::uint64_t ms;
  };
  // Each UTF-16 code unit takes 5 ms, and a \r\n pair becomes Shift (16) held around Enter (13)
  // and takes 35 ms, hence 45 ms for the first case. A lone \r or \n is not a line break here and
  // goes as an ordinary character, also at the end of the text. The emoji is sent as its two
  // surrogates, so it costs 10 ms.
  const std::vector<Case> cases = {
      {u"a\r\nb", {"char:97", "down:16", "keydown:13+shift", "up:16", "char:98"}, 5 + 35 + 5},
      {u"a\rb", {"char:97", "char:13", "char:98"}, 15},
      {u"ab\r", {"char:97", "char:98", "char:13"}, 15},
      {u"\n", {"char:10"}, 5},
      {u"张三", {"char:24352", "char:19977"}, 10},
      {u"\U0001F600", {"char:55357", "char:56832"}, 10},  // outside the basic plane: two code units
      {u"", {}, 0},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
    SendTextToWindow(s, chat, c.text);
    EXPECT_EQ(Typed(s), c.expected) << TextToUtf8(c.text);
    EXPECT_EQ(s.clock.ElapsedMs(), c.ms);
    // A Shift left down would change whatever is typed next, in other programs too, since it is a
    // system-wide key.
    EXPECT_FALSE(s.desktop.KeyDown(win::VK_SHIFT));
  }
}

TEST(SendTextToWindow, LineBreakCarriesTheEnterScanCode) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  SendTextToWindow(s, chat, u"\r\n");
  const auto messages = s.desktop.MessagesTo(chat);
  // The Enter is a key-down alone; no key-up follows it to the window.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].msg, win::WM_KEYDOWN);
  // Scan code 0x1C for Enter in bits 16 to 23, repeat count 1 in the low word.
  EXPECT_EQ(messages[0].lParam, (0x1C << 16) | 1);
}

TEST(SendTextToWindow, DeadWindowGetsNothing) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  s.desktop.DestroyWindow(chat);
  SendTextToWindow(s, chat, u"hello");
  EXPECT_TRUE(s.desktop.Events().empty());
  // The window is checked before the first character, so not even one 5 ms pause is spent on it.
  EXPECT_EQ(s.clock.ElapsedMs(), 0u);
}

TEST(PostMouseClick, PostsDownAndUpWithThePackedPoint) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  PostMouseClick(s, chat, 10, 300, true);
  PostMouseClick(s, chat, 1, 2, false);
  const auto m = s.desktop.MessagesTo(chat);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].msg, win::WM_LBUTTONDOWN);
  EXPECT_EQ(m[1].msg, win::WM_LBUTTONUP);
  // The y of 300 is 0x012C in the high word and the x of 10 is 0x000A in the low word.
  EXPECT_EQ(m[0].lParam, 0x012C000A);
  EXPECT_EQ(m[1].lParam, 0x012C000A);
  // The button-down does not carry the MK_LBUTTON flag that real mouse input would have.
  EXPECT_EQ(m[0].wParam, 0u);
  EXPECT_EQ(m[2].msg, win::WM_RBUTTONDOWN);
  EXPECT_EQ(m[3].msg, win::WM_RBUTTONUP);
  // Posting returns without waiting for the window to handle the click, so a window that hangs
  // cannot hold up the caller.
  for (const auto& e : s.desktop.Events()) EXPECT_EQ(e.kind, SimEvent::Kind::Posted);
  EXPECT_EQ(s.clock.ElapsedMs(), 0u);
}

TEST(PostMouseClick, DeadWindowGetsNothing) {
  SimPlatform s;
  // A handle that no window was created for.
  PostMouseClick(s, 0x1234, 10, 10, true);
  EXPECT_TRUE(s.desktop.Events().empty());
}

TEST(SendKeyCombo, AltSArrivesAsSWithAltDown) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  SendKeyCombo(s, chat, win::VK_MENU, 'S');
  // Alt (18) is pressed system-wide, while S (83) goes to the window as ordinary key messages. Alt
  // has to stay down until after the key-up, or the window would see a plain S.
  EXPECT_EQ(Typed(s), (std::vector<std::string>{"down:18", "keydown:83+alt", "keyup:83+alt", "up:18"}));
  const auto m = s.desktop.MessagesTo(chat);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].lParam, (0x1F << 16) | 1);
  EXPECT_EQ(m[1].lParam, m[0].lParam);  // the key-up carries no transition bits
  EXPECT_EQ(s.clock.ElapsedMs(), 50u);
  EXPECT_FALSE(s.desktop.KeyDown(win::VK_MENU));
}

TEST(SendKeyCombo, AWindowThatDoesNotAnswerGetsNoKeyUpAndTheModifierIsReleased) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  // From here on the window lets a sent message run into its timeout.
  s.desktop.SetAnswering(chat, false);
  EXPECT_FALSE(SendKeyCombo(s, chat, win::VK_MENU, 'S'));
  const auto m = s.desktop.MessagesTo(chat);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].msg, win::WM_KEYDOWN);
  // One timeout and not two: after the unanswered key-down the key-up is skipped, which keeps the
  // delay for a hung window short.
  EXPECT_EQ(s.clock.ElapsedMs(), 50u + kSendTimeoutMs);
  EXPECT_FALSE(s.desktop.KeyDown(win::VK_MENU));
  // A failed combo leaves nothing behind that would spoil the next one to another window.
  EXPECT_TRUE(SendKeyCombo(s, AddTop(s, u"TXGuiFoundation", u"李四"), win::VK_MENU, 'S'));
}

TEST(SendAltChord, SArrivesAsASystemKeyWithAltInItsContextAndNothingSystemWide) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  EXPECT_TRUE(SendAltChord(s, chat, 'S'));
  const auto m = s.desktop.MessagesTo(chat);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].msg, win::WM_SYSKEYDOWN);
  EXPECT_EQ(m[0].wParam, 'S');
  // Bit 29 is the context code that says Alt is held, bits 16 to 23 hold the scan code of S, and
  // the repeat count is 1. The cast avoids comparing a signed value once bit 31 is set, as it is
  // in the key-up.
  EXPECT_EQ(static_cast<std::uint32_t>(m[0].lParam), (1u << 29) | (0x1Fu << 16) | 1u);
  EXPECT_EQ(m[1].msg, win::WM_SYSKEYUP);
  // 0xE0000000 is bits 31, 30 and 29: key being released, key was down before, Alt held. This
  // differs from SendKeyCombo, whose key-up repeats the key-down's lParam.
  EXPECT_EQ(static_cast<std::uint32_t>(m[1].lParam), 0xE0000000u | (0x1Fu << 16) | 1u);
  // Alt exists only inside the messages, so the real keyboard state stays untouched and there is
  // no modifier to release, even when the send fails.
  for (const auto& e : s.desktop.Events()) EXPECT_NE(e.kind, SimEvent::Kind::KeyEvent);
  s.desktop.SetAnswering(chat, false);
  EXPECT_FALSE(SendAltChord(s, chat, 'S'));
}

TEST(SendTextToWindow, LineBreaksAsCharactersGoAsTheyStand) {
  SimPlatform s;
  const HWnd chat = AddTop(s, u"TXGuiFoundation", u"张三");
  // In this mode the \r\n pair is two characters at 5 ms each, 20 ms for the text, instead of the
  // 35 ms Shift+Enter.
  EXPECT_TRUE(SendTextToWindow(s, chat, u"a\r\nb", LineBreaks::Characters));
  EXPECT_EQ(Typed(s), (std::vector<std::string>{"char:97", "char:13", "char:10", "char:98"}));
  EXPECT_EQ(s.clock.ElapsedMs(), 20u);
}

TEST(DelayWithMessages, ZeroOrNegativeReturnsAtOnce) {
  for (int ms : {0, -1, -5000}) {
    SimPlatform s;
    DelayWithMessages(s, ms);
    EXPECT_EQ(s.clock.ElapsedMs(), 0u);
    // Returning at once also means not entering the message wait, so pending messages are not
    // dispatched by such a call.
    EXPECT_EQ(s.clock.MsgWaitCalls(), 0);
  }
}

TEST(DelayWithMessages, DispatchesMessagesThatArriveAndWaitsTheWholeTime) {
  SimPlatform s;
  sim::SimWindowSpec spec;
  spec.className = u"TQuorvelForm";
  // Posted messages stay in the queue until somebody dispatches them, so the handler runs only if
  // the delay pumps messages.
  spec.queued = true;
  const HWnd main = s.desktop.CreateWindow(spec);
  std::vector<std::uint64_t> handledAt;
  s.desktop.SetHandler(main, [&](const sim::SimMessage&) {
    handledAt.push_back(s.clock.ElapsedMs());
    return 0;
  });
  s.clock.Schedule(30, [&] { s.desktop.PostMessage(main, 0x2415, 582, 1); });
  s.clock.Schedule(70, [&] { s.desktop.PostMessage(main, 0x2415, 582, 2); });
  DelayWithMessages(s, 100);
  // Each message is handled at the moment it arrives and not at the end of the delay. Being woken
  // twice must not shorten the delay either: after the message at 70 there are still 30 ms to
  // wait.
  EXPECT_EQ(handledAt, (std::vector<std::uint64_t>{30, 70}));
  EXPECT_EQ(s.clock.ElapsedMs(), 100u);
}

TEST(DelayWithMessages, SurvivesTheTickCountWrap) {
  // The tick count starts 16 ms before it wraps to zero. The end of the delay would be tick 84
  // after the wrap, and the message wakes the wait at 0xFFFFFFFA, which is a larger number.
  // Comparing the two directly would end the delay after 10 ms; the elapsed time has to come from
  // an unsigned difference.
  SimPlatform s({2026, 12, 15, 9, 0, 0, 0, 2}, 0xFFFFFFF0u);
  sim::SimWindowSpec spec;
  spec.queued = true;
  const HWnd main = s.desktop.CreateWindow(spec);
  s.clock.Schedule(10, [&] { s.desktop.PostMessage(main, 0x2415, 582, 1); });  // wakes it just before the wrap
  DelayWithMessages(s, 100);
  EXPECT_EQ(s.clock.ElapsedMs(), 100u);
  EXPECT_LT(s.clock.GetTickCount(), 0x100u);  // the tick count did wrap meanwhile
}

TEST(GetScreenDpi, ReadsTheScreen) {
  SimPlatform s;
  EXPECT_EQ(GetScreenDpi(s), 96);
  // The second read has to follow the change, so the value must not be cached from the first.
  s.desktop.SetDpi(120);
  EXPECT_EQ(GetScreenDpi(s), 120);
}

}  // namespace
}  // namespace quorvel
