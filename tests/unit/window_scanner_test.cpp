// The scan tick and the chat-window announcement: sizes, classes, the
// client's executable, repeats, and the bound on waiting searches.
#include <gtest/gtest.h>

#include "discovery_fixture.h"

namespace quorvel {
namespace {

using namespace quorvel::testing;

// The whole text has to be a number: "6s" gives the default 5000, not the 6000 that reading only
// its leading digit would give.
TEST(ScanIntervalMs, TakesTheChosenSecondsOrFive) {
  const std::vector<std::pair<Text, std::uint32_t>> cases = {
      {u"6", 6000}, {u"3", 3000}, {u"100", 100000}, {u"", 5000}, {u"abc", 5000}, {u"6s", 5000}, {u"-", 5000},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(ScanIntervalMs(text), ms) << Utf8(text);
}

// 598 x 522 is the smallest size announced. One pixel less in either direction is refused even
// when the other side is ample, so both limits are tested on their own.
TEST(WindowScanner, AnnouncesLargeWindowsAndNothingElse) {
  struct Case {
    const char* label;
    std::int32_t width, height;
    bool visible;
    bool announced;
  };
  const std::vector<Case> cases = {
      {"598 x 522", 598, 522, true, true},     {"large", 1200, 900, true, true},
      {"597 x 900", 597, 900, true, false},    {"900 x 521", 900, 521, true, false},
      {"invisible", 1200, 900, false, false},  {"popup size", 220, 135, true, false},
  };
  for (const auto& c : cases) {
    ScanDesk d;
    // The rectangle holds edges, not a size: a width of 598 from a left edge of 10 puts the right
    // edge at 608.
    const HWnd w = d.AddChat(u"张三", Pane(u"root", {}), {10, 20, 10 + c.width, 20 + c.height});
    d.sim.desktop.SetVisible(w, c.visible);
    d.Tick();
    EXPECT_EQ(d.announced, c.announced ? std::vector<HWnd>{w} : std::vector<HWnd>{}) << c.label;
    // The interval is set once per tick whether or not a window was announced, so an empty desktop
    // does not stop the scanning.
    EXPECT_EQ(d.intervals, std::vector<std::uint32_t>{6000}) << c.label;
  }
}

TEST(WindowScanner, AMinimisedChatIsToldByItsRestoredSize) {
  // Minimised, every window measures 160 x 28 off-screen; its restored size
  // is what tells a chat from the rest.
  struct Case {
    const char* label;
    // The first rectangle is 800 x 600 and passes the limit, the second is 400 x 350 and fails it,
    // and {500, 400, 720, 535} is 220 x 135, exactly the popup size.
    Rect restored;
    bool sizeUnknown;
    bool announced;
  };
  const std::vector<Case> cases = {
      {"chat", {100, 50, 900, 650}, false, true},
      {"too small", {100, 50, 500, 400}, false, false},
      {"popup size", {500, 400, 720, 535}, false, false},
      // The search tells from the tree what the size cannot.
      {"restored size unknown", {500, 400, 720, 535}, true, true},
  };
  for (const auto& c : cases) {
    ScanDesk d;
    sim::SimWindowSpec spec;
    spec.className = u"TXGuiFoundation";
    spec.title = u"张三";
    spec.rect = c.restored;
    spec.processId = kClientPid;
    spec.restoredSizeUnknown = c.sizeUnknown;
    const HWnd w = d.sim.desktop.CreateWindow(spec);
    // The tree holds a button that a popup search would click, so a search started by mistake
    // would leave a message behind.
    d.sim.accessibility.SetTree(w, Pane(u"root", {At(Button(u"另存为"), 520, 430)}));
    d.sim.desktop.ShowWindow(w, win::SW_MINIMIZE);
    Rect measured;
    ASSERT_TRUE(d.sim.desktop.GetWindowRect(w, measured));
    // Makes sure the window really measures as minimised. Otherwise the chat case could pass on
    // its ordinary size and prove nothing.
    ASSERT_EQ(measured.Width(), 160) << c.label;
    d.Tick();
    EXPECT_EQ(d.announced, c.announced ? std::vector<HWnd>{w} : std::vector<HWnd>{}) << c.label;
    // Searches act only when their threads run, so the check for messages below would be empty for
    // the wrong reason without this.
    d.sim.threads.RunAll();
    if (!c.announced) {
      EXPECT_TRUE(d.sim.desktop.MessagesTo(w).empty()) << c.label << ": no popup search either";
    }
  }
}

TEST(WindowScanner, ChatsAboveTheForegroundLevelAreAnnouncedToo) {
  // A chat pinned on top lies above the level of a foreground window that is
  // not; the walk starts at the top of the desktop.
  ScanDesk d;
  sim::SimWindowSpec spec;
  spec.className = u"TXGuiFoundation";
  spec.title = u"置顶";
  spec.rect = {100, 50, 900, 650};
  spec.processId = kClientPid;
  spec.topmost = true;
  const HWnd pinned = d.sim.desktop.CreateWindow(spec);
  d.sim.accessibility.SetTree(pinned, Pane(u"root", {}));
  const HWnd plain = d.AddChat(u"张三", Pane(u"root", {}));
  sim::SimWindowSpec other;
  other.className = u"Notepad";
  d.sim.desktop.SetForeground(d.sim.desktop.CreateWindow(other));
  // Confirms the trap: asked from the foreground window, the first window of its level is that
  // window itself, so a walk starting there would never meet the pinned chat.
  ASSERT_EQ(d.sim.desktop.GetWindow(d.sim.desktop.GetForegroundWindow(), win::GW_HWNDFIRST),
            d.sim.desktop.GetForegroundWindow());
  d.Tick();
  // Topmost windows come first, so the pinned chat precedes the plain one although the plain one
  // was created later.
  EXPECT_EQ(d.announced, (std::vector<HWnd>{pinned, plain}));
}

TEST(WindowScanner, CountsTheClientsChatWindowsMinimisedOnesIncluded) {
  ScanDesk d;
  // The class alone does not make a window the client's. This one has the right class and a
  // sufficient size but belongs to another executable, so it is not counted.
  d.sim.processes.AddProcess(88, {u"C:\\Tools\\Other.exe", false});
  d.AddWindow(u"TXGuiFoundation", u"别的程序", {0, 0, 800, 600}, 88);
  EXPECT_EQ(d.Tick().chatWindows, 0) << "another program's window of that class";
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {}));
  d.sim.desktop.ShowWindow(chat, win::SW_MINIMIZE);
  const ClientScan scan = d.Tick();
  EXPECT_EQ(scan.chatWindows, 1);
  EXPECT_EQ(scan.process, ClientScan::Process::Running);
}

TEST(WindowScanner, FollowsTheClientEndingAndStartingAgain) {
  ScanDesk d;
  d.AddChat(u"张三", Pane(u"root", {}));
  const ClientScan first = d.Tick();
  EXPECT_EQ(first.process, ClientScan::Process::Running);
  // The first tick has nothing earlier to compare with, so a client found then is neither ended
  // nor started again.
  EXPECT_FALSE(first.processEnded || first.processStartedAgain) << "a client running from the start";

  d.sim.processes.RemoveProcess(kClientPid);
  const ClientScan gone = d.Tick();
  EXPECT_EQ(gone.process, ClientScan::Process::NotRunning);
  EXPECT_TRUE(gone.processEnded);
  EXPECT_FALSE(d.Tick().processEnded) << "said once";

  // Only the process id is new and the path is the client's as before, which is enough to be told
  // as a fresh start.
  d.sim.processes.AddProcess(5150, {kClientPath, false});
  const ClientScan back = d.Tick();
  EXPECT_EQ(back.process, ClientScan::Process::Running);
  EXPECT_TRUE(back.processStartedAgain);
  EXPECT_FALSE(d.Tick().processStartedAgain) << "said once";

  // Ended and started again between two ticks.
  d.sim.processes.RemoveProcess(5150);
  // No tick saw the client absent. The change of id from 5150 to 6160 has to reveal both events,
  // and one scan reports them together.
  d.sim.processes.AddProcess(6160, {kClientPath, false});
  const ClientScan restarted = d.Tick();
  EXPECT_TRUE(restarted.processEnded && restarted.processStartedAgain);

  // A process list that cannot be read gives Unknown, so a failed reading is not taken for the
  // client having ended.
  d.sim.processes.SetSnapshotAvailable(false);
  EXPECT_EQ(d.Tick().process, ClientScan::Process::Unknown);
}

TEST(WindowScanner, ReadsTheProcessListAgainOnlyOnceAWindowOfTheClientsClassStands) {
  ScanDesk d;
  const Text windowClass = u"TXGuiFoundation";
  d.sim.processes.RemoveProcess(kClientPid);
  // A window of that class which the desk came with has to go, because one standing is enough to
  // have the process list read again.
  d.sim.desktop.DestroyWindow(d.sim.desktop.FindWindow(&windowClass, nullptr));
  EXPECT_EQ(d.Tick().process, ClientScan::Process::NotRunning);
  EXPECT_EQ(d.Tick().process, ClientScan::Process::NotRunning);
  EXPECT_EQ(d.Tick().process, ClientScan::Process::NotRunning);
  EXPECT_EQ(d.sim.processes.SnapshotsTaken(), 1) << "nothing of the client stands";

  // Started: its first window, hidden, is enough.
  d.sim.processes.AddProcess(kClientPid, {kClientPath, false});
  const HWnd hidden = d.AddChat(u"张三", Pane(u"root", {}));
  // A hidden window still prompts a new reading of the process list, though it does not count as a
  // chat window.
  d.sim.desktop.ShowWindow(hidden, win::SW_HIDE);
  const ClientScan started = d.Tick();
  EXPECT_EQ(started.process, ClientScan::Process::Running);
  EXPECT_EQ(started.chatWindows, 0);
  EXPECT_EQ(d.sim.processes.SnapshotsTaken(), 2);

  d.sim.processes.RemoveProcess(kClientPid);
  d.sim.desktop.DestroyWindow(hidden);
  const ClientScan ended = d.Tick();
  EXPECT_TRUE(ended.processEnded);
  EXPECT_EQ(ended.process, ClientScan::Process::NotRunning);
  d.Tick();
  // The tick that notices the end and the one after it take a single snapshot between them, so
  // reading stops again once the client is known to be gone.
  EXPECT_EQ(d.sim.processes.SnapshotsTaken(), 3);
}

TEST(WindowScanner, AnnouncesInListOrderAfterTheTick) {
  ScanDesk d;
  const HWnd lower = d.AddChat(u"李四", Pane(u"root", {}));
  const HWnd upper = d.AddChat(u"张三", Pane(u"root", {}));
  // Calls the scanner directly because Tick on the desk also handles the posted messages, which
  // would hide the moment between posting and handling.
  d.scanner->ScanTick(u"6", nullptr);
  EXPECT_TRUE(d.announced.empty());  // posted, handled only once the tick is over
  d.sim.desktop.PumpMessages();
  // The window added last lies on top and is therefore announced first.
  EXPECT_EQ(d.announced, (std::vector<HWnd>{upper, lower}));
  EXPECT_EQ(d.sim.threads.Pending(), 2);
}

// One pixel more in either direction is no popup. The executable does not matter here, unlike for
// chat windows, which are searched only when they belong to the client.
TEST(WindowScanner, StartsASearchOnlyForExactPopupSizes) {
  struct Case {
    const char* label;
    std::int32_t width, height;
    Text exe;
    bool clicked;
  };
  const std::vector<Case> cases = {
      {"220 x 135", 220, 135, kClientPath, true},
      {"221 x 135", 221, 135, kClientPath, false},
      {"220 x 136", 220, 136, kClientPath, false},
      {"any executable", 220, 135, u"C:\\Tools\\Other.exe", true},
  };
  for (const auto& c : cases) {
    ScanDesk d;
    d.sim.processes.AddProcess(77, {c.exe, false});
    const HWnd popup = d.AddWindow(u"TXGuiFoundation", u"", {500, 400, 500 + c.width, 400 + c.height}, 77);
    d.sim.accessibility.SetTree(popup, Pane(u"root", {At(Button(u"另存为"), 520, 430)}));
    d.Tick();
    // The tick only starts the thread. A message to the popup before RunAll would mean that the
    // search had run inside the tick.
    EXPECT_TRUE(d.sim.desktop.MessagesTo(popup).empty()) << c.label << ": nothing on the main thread";
    d.sim.threads.RunAll();
    const auto posted = d.sim.desktop.MessagesTo(popup);
    EXPECT_EQ(!posted.empty(), c.clicked) << c.label;
    // A popup is far below 598 x 522, so it is searched without being announced as a chat.
    EXPECT_TRUE(d.announced.empty()) << c.label;
  }
}

TEST(WindowScanner, OnePopupSearchPerPopupWhileItRuns) {
  ScanDesk d;
  const HWnd popup = d.AddWindow(u"TXGuiFoundation", u"", {500, 400, 720, 535});
  d.sim.accessibility.SetTree(popup, Pane(u"root", {At(Button(u"另存为"), 520, 430)}));
  d.Tick();
  // The first search is queued but has not run, so this tick must not start a second one. Once
  // RunAll has finished it, the same popup may be searched again.
  d.Tick();
  EXPECT_EQ(d.sim.threads.Started(), 1) << "the first search has not run yet";
  d.sim.threads.RunAll();
  d.Tick();
  EXPECT_EQ(d.sim.threads.Started(), 2) << "a later tick searches it again";
}

TEST(HandleAppNotify, StartsASearchOnlyForTheClientsChatWindows) {
  struct Case {
    const char* label;
    Text cls;
    Text exePath;
    bool started;
  };
  const std::vector<Case> cases = {
      {"the client", u"TXGuiFoundation", kClientPath, true},
      {"executable name in other case", u"TXGuiFoundation", u"C:\\QQ\\qq.EXE", true},
      {"another executable", u"TXGuiFoundation", u"C:\\QQ\\QQ2.exe", false},
      {"executable path unknown", u"TXGuiFoundation", u"", false},
      {"class with something appended", u"TXGuiFoundationX", kClientPath, false},
      {"class in other case", u"txguifoundation", u"C:\\QQ\\QQ.exe", false},
  };
  for (const auto& c : cases) {
    ScanDesk d;
    d.sim.processes.AddProcess(88, {c.exePath, false});
    // The process list is made unavailable, so the cases that start a search show that accepting a
    // window does not depend on it.
    d.sim.processes.SetSnapshotAvailable(false);
    if (!c.exePath.empty()) d.sim.files.AddFile(c.exePath);
    const HWnd w = d.AddWindow(c.cls, u"张三", {0, 0, 800, 600}, 88);
    d.Tick();
    // Announcing is wider than searching: a class that merely contains the name is announced, and
    // HandleAppNotify then refuses it unless the class matches exactly and the executable name
    // matches in any letter case.
    if (ContainsText(c.cls, u"TXGuiFoundation")) {
      EXPECT_EQ(d.announced, std::vector<HWnd>{w}) << c.label;
    }
    EXPECT_EQ(d.sim.threads.Pending(), c.started ? 1 : 0) << c.label;
    EXPECT_EQ(d.shared->offerSearchThreads.Count(), c.started ? 1u : 0u) << c.label;
  }
}

TEST(HandleAppNotify, ReadsOnlyTheLowWordOfTheCode) {
  struct Case {
    std::uintptr_t wParam;
    bool started;
  };
  // 582 is 0x246, so 0x10246 has the same low word with a 1 in the high word and is accepted too.
  // 583 shows that a neighbouring code is not.
  for (const auto& c : std::vector<Case>{{582, true}, {0x10246, true}, {583, false}, {2449, false}}) {
    ScanDesk d;
    const HWnd chat = d.AddChat(u"张三", Pane(u"root", {}));
    EXPECT_EQ(d.scanner->HandleAppNotify(AppNotifyMessage::From(kAppNotify, c.wParam, chat)), c.started) << c.wParam;
    EXPECT_EQ(d.sim.threads.Pending(), c.started ? 1 : 0) << c.wParam;
  }
}

TEST(HandleAppNotify, DropsAWindowThatClosedMeanwhile) {
  ScanDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {}));
  d.scanner->ScanTick(u"6", nullptr);
  // The window goes after its announcement was posted and before it is handled. The message still
  // arrives, but no thread may be started for a dead handle.
  d.sim.desktop.DestroyWindow(chat);
  d.sim.desktop.PumpMessages();
  EXPECT_EQ(d.announced, std::vector<HWnd>{chat});
  EXPECT_EQ(d.sim.threads.Started(), 0);
}

TEST(WindowScanner, TheSameWindowOnFiveTicksIsWalkedFiveTimesAndKeepsOneRow) {
  ScanDesk d;
  d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(u"另存为")})}));
  for (int tick = 0; tick < 5; ++tick) {
    d.Tick();
    d.sim.threads.RunAll();  // each search has run before the next tick
  }
  EXPECT_EQ(d.sim.threads.Started(), 5);
  // All five searches are over by now, so this count is of searches started, not of those still
  // running.
  EXPECT_EQ(d.shared->offerSearchThreads.Count(), 5u);
  // The client still shows the offer, untried: handed over again each time,
  // always with its one row.
  ASSERT_EQ(d.saver->Batches().size(), 5u);
  EXPECT_EQ(d.log->rows.size(), 1u);
  // The same row id in each batch shows that a repeated offer is matched to its existing log row
  // and not entered again.
  for (const auto& batch : d.saver->Batches()) EXPECT_EQ(batch.at(0).id, d.log->rows.at(0).id);
}

TEST(WindowScanner, OneSearchPerWindowWaitsWhileTheLockIsHeld) {
  ScanDesk d;
  const HWnd a = d.AddChat(u"张三", Pane(u"root", {}));
  const HWnd b = d.AddChat(u"李四", Pane(u"root", {}));
  // A walk that does not come back holds the lock: the queued searches wait.
  for (int tick = 0; tick < 5; ++tick) d.Tick();
  // Five ticks announce both windows each time, which makes ten, yet only the first announcement
  // of each window starts a thread.
  EXPECT_EQ(d.announced.size(), 10u);
  EXPECT_EQ(d.sim.threads.Started(), 2);
  EXPECT_TRUE(d.waiting->Contains(a));
  EXPECT_TRUE(d.waiting->Contains(b));
  // Once a search has the lock, its window may queue one more.
  d.sim.threads.RunNext();
  EXPECT_FALSE(d.waiting->Contains(b));
  d.Tick();
  EXPECT_EQ(d.sim.threads.Started(), 3);
  EXPECT_EQ(d.shared->offerSearchThreads.Count(), 3u);
}

}  // namespace
}  // namespace quorvel
