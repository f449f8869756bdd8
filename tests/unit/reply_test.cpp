// Chat replies: the texts built from the templates, how a reply is typed and
// sent, and that two replies never overlap.
#include <gtest/gtest.h>

#include <thread>

#include "core/watching/ReplySender.h"
#include "core/watching/ReplyText.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using sim::SimEvent;
using sim::SimPlatform;

HWnd AddChat(SimPlatform& s) {
  sim::SimWindowSpec spec;
  spec.className = u"TXGuiFoundation";
  spec.title = u"张三";
  return s.desktop.CreateWindow(spec);
}

// What the chat took, as a person would read it, on a locked workstation
// where the client never sees the system-wide key state: characters, "\n" for
// the characters CR LF, "[Alt+S]" for S sent as a system key with Alt in its
// context code. Anything else shows as "?".
Text Rendered(const std::vector<SimEvent>& events, HWnd window) {
  Text out;
  for (const auto& e : events) {
    if (e.kind == SimEvent::Kind::KeyEvent || e.message.window != window || !e.answered) continue;
    const auto& m = e.message;
    const bool altContext = (static_cast<std::uintptr_t>(m.lParam) & (1u << 29)) != 0;
    if (m.msg == win::WM_IME_CHAR && m.wParam == u'\n' && !out.empty() && out.back() == u'\r')
      out.back() = u'\n';
    else if (m.msg == win::WM_IME_CHAR)
      out.push_back(static_cast<char16_t>(m.wParam));
    else if (m.msg == win::WM_SYSKEYDOWN && m.wParam == win::VK_S)
      out += altContext ? u"[Alt+S]" : u"?";
    else if (m.msg != win::WM_SYSKEYUP)
      out += u"?";
  }
  return out;
}

TEST(SendReply, TypesTextFooterThenPausesAndSendsWithAltS) {
  SimPlatform s;
  SharedState shared;
  const HWnd chat = AddChat(s);
  SendReply(s, shared, chat, u"接收文件完成:\r\na.txt");
  const auto events = s.desktop.Events();
  EXPECT_EQ(Rendered(events, chat), Text(u"接收文件完成:\na.txt\n") + kReplyFooter + u"[Alt+S]");

  std::uint32_t lastChar = 0, send = 0;
  for (const auto& e : events) {
    EXPECT_NE(e.kind, SimEvent::Kind::KeyEvent) << "nothing goes through the system-wide input";
    if (e.kind == SimEvent::Kind::Sent && e.message.msg == win::WM_IME_CHAR) lastChar = e.tick;
    if (e.kind == SimEvent::Kind::Sent && e.message.msg == win::WM_SYSKEYDOWN) send = e.tick;
  }
  EXPECT_EQ(send - lastChar, 5u + 500u);  // the pause after the last character's own 5 ms
}

TEST(SendReply, EmptyTextSendsNothingAndTakesNoTime) {
  SimPlatform s;
  SharedState shared;
  const HWnd chat = AddChat(s);
  SendReply(s, shared, chat, u"");
  EXPECT_TRUE(s.desktop.Events().empty());
  EXPECT_EQ(s.clock.ElapsedMs(), 0u);
}

TEST(SendReply, TextEndingInALineBreakLeavesAnEmptyLineBeforeTheFooter) {
  SimPlatform s;
  SharedState shared;
  const HWnd chat = AddChat(s);
  SendReply(s, shared, chat, u"ok\r\n");
  EXPECT_EQ(Rendered(s.desktop.Events(), chat), Text(u"ok\n\n") + kReplyFooter + u"[Alt+S]");
}

// A chat that is gone, or stops answering before or inside the reply: typing
// stops at the first keystroke not taken, no Alt+S is sent, no modifier is
// left down, the lock is free again and the reply counts as not sent.
TEST(SendReply, AChatThatDoesNotTakeTheReplyGetsNoSendAndTheReplyIsNotSent) {
  struct Case {
    const char* label;
    bool closed;
    int answeredChars;  // characters taken before the chat stops answering; -1: it always answers
    Text typed;
    std::uint64_t elapsedMs;
  };
  const std::vector<Case> cases = {
      {"closed", true, -1, u"", 0},
      {"not answering", false, 0, u"", kSendTimeoutMs},
      // The line break's CR is the character not taken.
      {"stops at the line break", false, 1, u"a", 5 + kSendTimeoutMs},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    SharedState shared;
    const HWnd chat = AddChat(s);
    int taken = 0;
    s.desktop.SetHandler(chat, [&](const sim::SimMessage& m) -> std::intptr_t {
      if (m.msg == win::WM_IME_CHAR && ++taken == c.answeredChars) s.desktop.SetAnswering(chat, false);
      return 0;
    });
    if (c.answeredChars == 0) s.desktop.SetAnswering(chat, false);
    if (c.closed) s.desktop.DestroyWindow(chat);

    EXPECT_FALSE(SendReply(s, shared, chat, u"a\r\nb")) << c.label;

    EXPECT_EQ(Rendered(s.desktop.Events(), chat), c.typed) << c.label;  // no [Alt+S]
    EXPECT_EQ(s.clock.ElapsedMs(), c.elapsedMs) << c.label;
    EXPECT_FALSE(s.desktop.KeyDown(win::VK_SHIFT)) << c.label;
    EXPECT_FALSE(s.desktop.KeyDown(win::VK_MENU)) << c.label;
    EXPECT_TRUE(shared.replyLock.try_lock()) << c.label;
    shared.replyLock.unlock();
  }
}

TEST(SendReply, ASentReplyAndAnEmptyOneCountAsDone) {
  SimPlatform s;
  SharedState shared;
  const HWnd chat = AddChat(s);
  EXPECT_TRUE(SendReply(s, shared, chat, u"ok"));
  EXPECT_TRUE(SendReply(s, shared, chat, u""));
}

// Two watchers that finish together, on real threads: the second reply starts
// only once the first one's Alt+S is over. Run under ThreadSanitizer too.
TEST(SendReply, RepliesFromTwoThreadsAreTypedOneAtATime) {
  SimPlatform s;
  SharedState shared;
  const HWnd first = AddChat(s), second = AddChat(s);
  std::thread a([&] { SendReply(s, shared, first, u"first reply"); });
  std::thread b([&] { SendReply(s, shared, second, u"second reply"); });
  a.join();
  b.join();

  const auto events = s.desktop.Events();
  EXPECT_EQ(Rendered(events, first), Text(u"first reply\n") + kReplyFooter + u"[Alt+S]");
  EXPECT_EQ(Rendered(events, second), Text(u"second reply\n") + kReplyFooter + u"[Alt+S]");
  // Whichever went first, its every event, the release of S included, comes
  // before the other's first event.
  HWnd owner = 0;  // the reply being typed
  int switches = 0;
  for (const auto& e : events) {
    if (e.message.window != owner) {
      EXPECT_EQ(owner, 0u) << "a reply began while another was still being typed";
      owner = e.message.window;
      ++switches;
    }
    if (e.message.msg == win::WM_SYSKEYUP) owner = 0;
  }
  EXPECT_EQ(switches, 2);
}

struct StartCase {
  const char* label;
  Text tmpl;
  std::vector<std::pair<Text, Text>> offers;  // name, nick
  Text expected;
};

TEST(BuildStartReply, ListsTheBatchAndPutsInTheTrimmedNick) {
  const std::vector<StartCase> cases = {
      {"default template", u"开始接收文件:<文件名>", {{u"a.txt", u"n"}, {u"b.txt", u"n"}},
       u"开始接收文件:\r\na.txt\r\nb.txt"},
      {"nick of the first offer, trimmed", u"<昵称>,收到<昵称>", {{u"a", u" 张三\t"}, {u"b", u"李四"}},
       u"张三,收到张三"},
      {"nick token inside an offered name", u"<文件名>", {{u"<昵称>.txt", u"n"}}, u"\r\nn.txt"},
      {"no token", u"稍等", {{u"a", u"n"}}, u"稍等"},
      {"lower-case lookalike is no token", u"<文件名 >", {{u"a", u"n"}}, u"<文件名 >"},
      {"empty batch sends nothing", u"开始接收文件:<文件名>", {}, u""},
  };
  for (const auto& c : cases) {
    std::vector<Offer> batch;
    for (const auto& [name, nick] : c.offers) {
      Offer f;
      f.offeredName = name;
      f.nick = nick;
      batch.push_back(f);
    }
    EXPECT_EQ(BuildStartReply(c.tmpl, batch), c.expected) << c.label;
  }
}

// What the sender chose (the offered names, the chat's title) is typed back
// without line breaks, other controls or direction overrides, and each cut.
TEST(ReplyValue, SendersTextLosesItsHiddenCharactersAndIsCut) {
  const Text longName = Text(100, u'长') + u".txt";
  struct Case {
    const char* what;
    Text tmpl, nick, name;
    Text expected;
  } cases[] = {
      {"a line break in a name would send the reply early", u"完成:<文件名>", u"n", u"a\r\nb.txt", u"完成:ab.txt"},
      {"an override in a name would turn the reply around", u"完成:<文件名>", u"n", u"a\u202Efdp.exe",
       u"完成:afdp.exe"},
      {"controls and marks in the nick", u"<昵称>,收到", u"张\t三\u200F\u0007", u"a", u"张三,收到"},
      {"a long name is cut and says so", u"<文件名>", u"n", longName, Text(kReplyNameMaxUnits - 1, u'长') + u"…"},
      {"a long nick is cut", u"<昵称>", Text(60, u'n'), u"a", Text(kReplyNickMaxUnits - 1, u'n') + u"…"},
      {"never between the halves of a pair", u"<昵称>", Text(kReplyNickMaxUnits - 2, u'n') + u"\U0001F600\U0001F600",
       u"a", Text(kReplyNickMaxUnits - 2, u'n') + u"…"},
      {"the user's own template keeps its line breaks", u"完成:\r\n<文件名>", u"n", u"a.txt", u"完成:\r\na.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildWatchReply(c.tmpl, c.nick, c.name), c.expected);
  }
  Offer first, second;
  first.offeredName = u"a\r\n.txt";
  first.nick = u" 张\u202E三 ";
  second.offeredName = longName;
  EXPECT_EQ(BuildStartReply(u"<昵称>:<文件名>", {first, second}),
            u"张三:\r\na.txt\r\n" + Text(kReplyNameMaxUnits - 1, u'长') + u"…");
}

TEST(BuildWatchReply, NamesOneFileAndKeepsTheNickAsItIs) {
  EXPECT_EQ(BuildWatchReply(u"接收文件完成:\r\n<文件名>", u"n", u"a.txt"), u"接收文件完成:\r\na.txt");
  EXPECT_EQ(BuildWatchReply(u"<昵称>:<文件名>", u" 张三 ", u"a.txt"), u" 张三 :a.txt");
  EXPECT_EQ(BuildWatchReply(u"<文件名>", u"n", u"<昵称><文件名>"), u"n<文件名>");
}

}  // namespace
}  // namespace quorvel
