// The main window's rules: creation, the switch, the freeze, the close rule,
// the storage-folder field and the answer to a second start.
#include <gtest/gtest.h>

#include "core/form/FormWindowSize.h"
#include "core/naming/RunTemplates.h"
#include "form_fixture.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using namespace quorvel::test;
using sim::SimPlatform;

// The expected sizes fit a part of 530 by 300 that scales with the density, plus a fixed 120 in
// both directions: at 144 dpi, 795 + 120 = 915 wide and 450 + 120 = 570 high. The 72 dpi row would
// fail if halves were cut off, the 120 dpi row if they were always rounded up.
TEST(MainWindowSize, FollowsTheScreenDensityRoundingHalvesToEven) {
  struct Case {
    int dpi;
    WindowSize size;
  };
  // 72: 397.5 rounds up to the even 398; 120: 662.5 rounds down to 662.
  for (const Case c : {Case{96, {650, 420}}, Case{120, {782, 495}}, Case{72, {518, 345}}, Case{144, {915, 570}}}) {
    EXPECT_EQ(MainWindowSize(c.dpi), c.size) << c.dpi;
  }
}

TEST(SetUp, RunsItsStepsInOrderAndSetsTheApplication) {
  SimPlatform s;
  PrepareMachine(s);
  // The density has to be set before SetUp, which sizes the window from it.
  s.desktop.SetDpi(120);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());

  // No system box may stop an unattended start on a storage folder whose
  // drive is gone; the mode is set before anything touches a folder.
  EXPECT_EQ(run.rec.events, (std::vector<std::string>{"no critical boxes", "size", "caption", "open log", "fix size",
                                                      "page TabSoftSetting", "web panel"}));
  EXPECT_EQ(run.rec.size, (WindowSize{782, 495}));
  EXPECT_EQ(run.rec.caption, u"Quorvel v15.07.23 / 企业管理自动化解决方案");
  // SetUp already publishes a configuration with the title and the data folder, before receiving
  // is switched on. The templates and reply texts are captured later, by ToggleReceiving.
  const auto config = run.shared.runConfiguration.Get();
  EXPECT_EQ(config->appTitle, u"Quorvel v15.07.23");
  EXPECT_EQ(config->appData, kDataFolder);
  EXPECT_TRUE(s.files.DirectoryExists(kDataFolder));
  EXPECT_FALSE(run.rec.shown.at(u"EdtLog").visible);
  // No settings yet: the defaults of every control.
  EXPECT_EQ(run.rec.shown.at(u"GlobalPath").text, kDesktop + u"\\");
  // The control holds the folder template without a closing backslash; RunSavePath adds it when a
  // run starts.
  EXPECT_EQ(run.Control(u"GlobalStyle").text, u"<日期>\\<昵称>");
  EXPECT_EQ(run.Control(u"GlobalFile").text, u"<文件名>");
  EXPECT_EQ(run.Control(u"EdtCkFileTime").text, u"6");
  EXPECT_EQ(run.Control(u"EdtShutTime").time, (TimeOfDay{15, 38, 0}));
  EXPECT_EQ(run.Control(u"EdtFailMsg").lines, (std::vector<Text>{u"接收文件失败:", u"<文件名>"}));
  EXPECT_FALSE(run.Model().Receiving());
  EXPECT_TRUE(s.notices.Shown().empty());
}

// A settings file that exists but cannot be read is not treated like a missing one, which gives
// the defaults. SetUp shows the error, returns false and stops after the caption, so the log is
// not opened and neither the page nor the web panel follows.
TEST(SetUp, AnUnreadableSettingsFileShowsTheErrorAndSkipsTheRest) {
  SimPlatform s;
  PrepareMachine(s);
  // The file asks for an automatic start, which gives the check that receiving stays off its
  // meaning.
  s.files.AddFile(kSettingsPath, "[SETTING]\r\nckAutoStart=1\r\n");
  s.files.DenyReads(kSettingsPath);
  FormRun run(s);

  EXPECT_FALSE(run.Model().SetUp());
  EXPECT_EQ(run.rec.events, (std::vector<std::string>{"no critical boxes", "size", "caption"}));
  ASSERT_EQ(s.notices.Shown().size(), 1u);
  EXPECT_EQ(s.notices.Shown()[0].text, u"Cannot open file \"" + kSettingsPath + u"\"");
  EXPECT_EQ(s.notices.Shown()[0].caption, u"Orvane软件");
  EXPECT_EQ(s.notices.Shown()[0].flags, win::MB_OK | win::MB_ICONERROR);
  EXPECT_EQ(run.Control(u"GlobalPath").text, u"");  // never reached
  EXPECT_FALSE(run.Model().Receiving());          // the auto start neither
}

// SetUp itself does the switching on, hook included, when ckAutoStart is set. With ckStartMin also
// set, minimizing has to be the last event, after the steps that prepare the window.
TEST(SetUp, AutoStartSwitchesReceivingOnBeforeTheWindowIsShown) {
  SimPlatform s;
  PrepareMachine(s);
  s.files.AddFile(kSettingsPath, "[SETTING]\r\nckAutoStart=1\r\nckStartMin=1\r\n");
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_TRUE(run.Model().Receiving());
  EXPECT_EQ(run.rec.events.back(), "minimize");
  EXPECT_EQ(run.rec.startHooks, std::vector<std::uint32_t>{kOwnPid});
}

// One method does both directions, choosing by whether a run is active. Switching on copies the
// control values into the shared configuration, so the run works from that copy; switching off
// undoes the hook, the timers and the button's look but leaves the copy in place.
TEST(ToggleReceiving, SwitchingOnCapturesTheRunAndStartsTimersAndHook) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  // Ids left from before the run must be gone once it starts, so two are planted here and the
  // count is expected to be zero after the switch.
  run.shared.offerSearchThreads.Append(1);
  run.shared.offerSearchThreads.Append(2);
  run.Model().UserSetChecked(u"CkStart", true);
  run.Model().UserSetChecked(u"ckFail", true);
  run.Model().UserSetLines(u"EdtSatrtMsg", {u"收到", u"<文件名>"});
  // Entry 3 of the list is the template with date, nick and file name that the configuration is
  // expected to hold below.
  run.Model().UserSelectEntry(u"GlobalFile", 3);
  // Dropping the events of SetUp leaves just those of the switch for the count of "minimize"
  // below.
  run.rec.events.clear();

  run.Model().ToggleReceiving();

  EXPECT_EQ(run.shared.offerSearchThreads.Count(), 0u);
  // Switching on also makes the shell show file extensions, through the registry value that the
  // ShowFileExtensions test covers on its own.
  EXPECT_EQ(s.registry.GetValue(RegRoot::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                                u"HideFileExt")->dword,
            0u);
  EXPECT_EQ(run.rec.balloons, std::vector<Text>{u"Quorvel v15.07.23|开始QQ自动文件接收.....|10"});
  const auto config = run.shared.runConfiguration.Get();
  // The storage folder already ends in a backslash, so the template is appended directly and one
  // more backslash closes the path.
  EXPECT_EQ(config->folderTemplate, kDesktop + u"\\<日期>\\<昵称>\\");
  EXPECT_EQ(config->saveName, u"<日期>-<昵称>-<文件名>");
  EXPECT_TRUE(config->reply.replyOnStart);
  // CkStart and ckFail were ticked above, but the box for finished files was not. The three flags
  // are therefore told apart, and a mix-up between them would show here.
  EXPECT_FALSE(config->reply.replyOnReceived);
  EXPECT_TRUE(config->reply.replyOnFailure);
  // The lines of the edit field are joined with CR LF between them and none after the last.
  EXPECT_EQ(config->reply.startReply, u"收到\r\n<文件名>");
  // The reply text is captured even though its own flag is off.
  EXPECT_EQ(config->reply.receivedReply, u"接收文件完成:\r\n<文件名>");
  EXPECT_EQ(run.rec.startHooks, std::vector<std::uint32_t>{kOwnPid});
  EXPECT_EQ(run.rec.timerInterval[FormTimer::Scan], 1000u);
  EXPECT_TRUE(run.rec.timerEnabled[FormTimer::Scan]);
  EXPECT_TRUE(run.rec.timerEnabled[FormTimer::ShutdownClock]);
  EXPECT_EQ(run.rec.planCaption, u"停止自动接收");
  EXPECT_EQ(run.rec.planColour, 0x559F55u);
  EXPECT_EQ(run.rec.planImage, 1);
  EXPECT_EQ(run.Model().RunFlag(), 1);
  EXPECT_EQ(std::count(run.rec.events.begin(), run.rec.events.end(), "minimize"), 0);  // ckStartMin is off

  // The same call now finds a run active and stops it.
  run.Model().ToggleReceiving();

  EXPECT_EQ(run.rec.balloons.back(), u"Quorvel v15.07.23|停止QQ自动文件接收.....|10");
  EXPECT_EQ(run.rec.endHooks, 1);
  EXPECT_FALSE(run.rec.timerEnabled[FormTimer::Scan]);
  EXPECT_FALSE(run.rec.timerEnabled[FormTimer::ShutdownClock]);
  EXPECT_EQ(run.rec.planCaption, u"开始自动接收");
  EXPECT_EQ(run.rec.planColour, 0x0000FFu);
  EXPECT_EQ(run.rec.planImage, 0);
  EXPECT_EQ(run.shared.runConfiguration.Get()->saveName, u"<日期>-<昵称>-<文件名>");  // kept after stopping
}

// A template that is empty or holds nothing but blanks adds no level, not even a second backslash.
// Any other text is appended as it stands, so " <QQ>" keeps its leading blank: the blank test does
// not trim what it lets through.
TEST(RunSavePath, ABlankFolderTemplateLeavesTheStorageFolderAlone) {
  struct Case {
    Text style;
    Text savePath;
  };
  for (const auto& c : {Case{u"", u"D:\\收件\\"}, Case{u"   ", u"D:\\收件\\"}, Case{u" <QQ>", u"D:\\收件\\ <QQ>\\"},
                        Case{u"<昵称>\\<日期>", u"D:\\收件\\<昵称>\\<日期>\\"}}) {
    EXPECT_EQ(RunSavePath(u"D:\\收件\\", c.style), c.savePath) << TextToUtf8(c.style);
  }
}

TEST(ToggleReceiving, TheEmptyFolderTemplateFromTheSettingsGivesTheStorageFolderAlone) {
  SimPlatform s;
  PrepareMachine(s);
  // The byte-order mark makes the file UTF-8, so the Chinese folder name is read correctly.
  // GlobalStyle is present but empty, which differs from a missing key: a missing one gives the
  // default template, an empty one selects the empty entry.
  s.files.AddFile(kSettingsPath, TextToUtf8(u"\xFEFF[SETTING]\r\nGlobalPath=D:\\收件\\\r\nGlobalStyle=\r\n"));
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_EQ(run.Control(u"GlobalStyle").itemIndex, 4);  // the empty entry
  run.Model().ToggleReceiving();
  EXPECT_EQ(run.shared.runConfiguration.Get()->folderTemplate, u"D:\\收件\\");
}

// A template is well-formed when its text ends right at the first file name token. Text after the
// token, a second token or no token at all makes the whole template fall back to the bare token,
// so "<文件名>.bak" loses its ending. Text before the token is free.
TEST(NameTemplateChanged, KeepsATemplateOnlyWhenNothingFollowsItsFirstFileName) {
  struct Case {
    Text stored;
    Text runTemplate;
  };
  const std::vector<Case> cases = {
      {u"<文件名>", u"<文件名>"},
      {u"<昵称>-<文件名>", u"<昵称>-<文件名>"},
      {u"客户<文件名>", u"客户<文件名>"},  // not an item, still well-formed
      {u"<文件名>.bak", u"<文件名>"},
      {u"<文件名><文件名>", u"<文件名>"},
      {u"<昵称>", u"<文件名>"},
      {u"", u"<文件名>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WellFormedFileTemplate(c.stored), c.runTemplate) << TextToUtf8(c.stored);
    // After the bare function, the same stored text goes through the settings file and the window,
    // to show when the mended form replaces it.
    SimPlatform s;
    PrepareMachine(s);
    s.files.AddFile(kSettingsPath, TextToUtf8(u"\xFEFF[SETTING]\r\nGlobalFile=" + c.stored + u"\r\n"));
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    EXPECT_EQ(run.Control(u"GlobalFile").text, c.stored);  // only switching on mends it
    // The drop-down list shows only its items: a kept template is one of them.
    const ControlState& shown = run.rec.shown.at(u"GlobalFile");
    // A text that is not in the list would have a negative index, which the cast below would turn
    // into a huge subscript; the assertion ends the test before that.
    ASSERT_GE(shown.itemIndex, 0) << TextToUtf8(c.stored);
    EXPECT_EQ(shown.items[static_cast<std::size_t>(shown.itemIndex)], c.stored);
    run.Model().ToggleReceiving();
    EXPECT_EQ(run.shared.runConfiguration.Get()->saveName, c.runTemplate) << TextToUtf8(c.stored);
    // The mended template is written back to the control too, so the user sees the one the run is
    // using.
    EXPECT_EQ(run.rec.shown.at(u"GlobalFile").text, c.runTemplate) << TextToUtf8(c.stored);
  }
}

// Stopping does not restore the state from before the run. After SetUp the unchecked shutdown
// group keeps its controls disabled, yet after a run they are all enabled while the group is still
// unchecked.
TEST(EnableSettings, FreezesEverySettingWhileReceivingAndReleasesTheWholeShutdownGroup) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_FALSE(run.Control(u"EdtShutWeek").enabled);  // the unchecked group holds its controls disabled
  EXPECT_FALSE(run.Control(u"LblShutDelayAfter").enabled);

  run.Model().ToggleReceiving();
  // The loop compares what the view was last told, not the model's own state, and covers the
  // model's whole control list, so a newly added control has to follow the freeze or be named here
  // as an exception.
  for (const auto& c : run.Model().Controls().All()) {
    const auto& shown = run.rec.shown.at(c.name);
    if (c.name == u"RevNum") {
      EXPECT_TRUE(shown.enabled);
    } else if (c.kind == ControlKind::FolderField) {
      // The folder field is frozen by read-only instead of by disabling, and both flags are
      // checked because it must stay enabled.
      EXPECT_TRUE(shown.readOnly);
      EXPECT_TRUE(shown.enabled);
    } else {
      EXPECT_FALSE(shown.enabled) << TextToUtf8(c.name);
    }
  }

  run.Model().ToggleReceiving();
  EXPECT_FALSE(run.Control(kShutdownGroup).checked);
  for (const auto& c : run.Model().Controls().All()) {
    const auto& shown = run.rec.shown.at(c.name);
    EXPECT_TRUE(shown.enabled) << TextToUtf8(c.name);
    EXPECT_FALSE(shown.readOnly) << TextToUtf8(c.name);
  }
}

TEST(ShutdownGroup, ItsCheckBoxEnablesTheControlsInside) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  // Ticking the group's box reaches the edit fields, labels and check boxes inside it at once;
  // ckStartMin below shows that controls outside are left alone.
  run.Model().UserSetChecked(kShutdownGroup, true);
  EXPECT_TRUE(run.rec.shown.at(u"EdtShutTime").enabled);
  EXPECT_TRUE(run.rec.shown.at(u"LblShutWeek").enabled);
  EXPECT_TRUE(run.rec.shown.at(u"ckAutoRun").enabled);
  run.Model().UserSetChecked(kShutdownGroup, false);
  EXPECT_FALSE(run.rec.shown.at(u"EdtShutDelay").enabled);
  EXPECT_TRUE(run.rec.shown.at(u"ckStartMin").enabled);  // outside the group
}

// While receiving, the window hides without a question. When stopped, the user is asked whether to
// start: Yes switches receiving on and hides, No saves the settings and lets the window close.
// Each refusal to close minimizes exactly once.
TEST(MayClose, ClosesOnlyWhenStoppedAndAnsweredNo) {
  struct Case {
    const char* label;
    bool receiving;
    int answer;
    bool mayClose;
    bool receivingAfter;
    bool asked;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"receiving: hides", true, win::IDNO, false, true, false, false},
      {"stopped, Yes: starts and hides", false, win::IDYES, false, true, true, false},
      {"stopped, No: saves and closes", false, win::IDNO, true, false, true, true},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    PrepareMachine(s);
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    if (c.receiving) run.Model().ToggleReceiving();
    run.rec.events.clear();
    // The answer is queued in the receiving case as well, where no box may use it; the count of
    // boxes shown proves that none did.
    s.notices.QueueAnswer(c.answer);

    EXPECT_EQ(run.Model().MayClose(), c.mayClose) << c.label;

    EXPECT_EQ(run.Model().Receiving(), c.receivingAfter) << c.label;
    EXPECT_EQ(std::count(run.rec.events.begin(), run.rec.events.end(), "minimize"), c.mayClose ? 0 : 1) << c.label;
    // The machine starts without a settings file, so its existence afterwards tells whether a save
    // took place.
    EXPECT_EQ(s.files.FileExists(kSettingsPath), c.saved) << c.label;
    ASSERT_EQ(s.notices.Shown().size(), c.asked ? 1u : 0u) << c.label;
    if (c.asked) {
      const auto box = s.notices.Shown()[0];
      EXPECT_EQ(box.owner, kMainWindow);
      EXPECT_EQ(box.text, u"Quorvel没有启动,是否启动并最小化!");
      EXPECT_EQ(box.caption, u"提示");
      EXPECT_EQ(box.flags, win::MB_YESNO | win::MB_ICONWARNING);
    }
  }
}

// Rows waiting for the receive log are tried once more at the exit; when
// some still are not written the user is told how many, and may keep the
// program running (Enter does) to free the log first.
TEST(MayClose, RowsTheLogDidNotTakeAtTheExitAreCountedAndTheUserMayStay) {
  struct Case {
    const char* label;
    int answer;
    bool mayClose;
  };
  for (const Case& c : {Case{"lose them", win::IDYES, true}, Case{"stay", win::IDNO, false}}) {
    SimPlatform s;
    PrepareMachine(s);
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    run.unwrittenRows = 3;
    // The boxes take the answers in the order they are queued. The first must be No, since Yes
    // would start receiving and end the attempt to close before the rows are counted.
    s.notices.QueueAnswer(win::IDNO);  // not switched on again
    s.notices.QueueAnswer(c.answer);
    EXPECT_EQ(run.Model().MayClose(), c.mayClose) << c.label;
    ASSERT_EQ(s.notices.Shown().size(), 2u) << c.label;
    const auto box = s.notices.Shown()[1];
    EXPECT_EQ(box.owner, kMainWindow);
    EXPECT_TRUE(ContainsText(box.text, u"还有 3 条记录没能写入接收记录")) << TextToUtf8(box.text);
    EXPECT_TRUE(ContainsText(box.text, u"仍要退出吗？"));
    EXPECT_EQ(box.caption, u"提示");
    EXPECT_EQ(box.flags, win::MB_YESNO | win::MB_ICONWARNING | 0x100u) << "No is the default button";
    EXPECT_FALSE(run.Model().Receiving());
  }
  // Only an exit that goes ahead waits for the log.
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().ToggleReceiving();
  run.unwrittenRows = 3;
  // Receiving is on, so this is refused by hiding the window, before the log is tried.
  EXPECT_FALSE(run.Model().MayClose());
  EXPECT_EQ(std::count(run.rec.events.begin(), run.rec.events.end(), "write waiting rows"), 0);
}

TEST(MayClose, AFailedSaveKeepsTheWindowOpenAndSaysSo) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  // The disk turns read-only after SetUp, so the save at the exit is the step that fails.
  s.files.SetReadOnly(true);
  EXPECT_FALSE(run.CloseAnsweringNo());
  // The first box is the question whether to start, the second the error. It names
  // EdtSatrtMsg.dat, the file the save had reached when it failed.
  ASSERT_EQ(s.notices.Shown().size(), 2u);
  EXPECT_EQ(s.notices.Shown()[1].flags, win::MB_OK | win::MB_ICONERROR);
  EXPECT_TRUE(ContainsText(s.notices.Shown()[1].text, u"EdtSatrtMsg.dat"));
}

// The field gets a closing backslash when the chosen folder has none and no second one when it
// has. A folder that does not exist is still put in the field, with a warning. Cancelling leaves
// field and user alone.
TEST(ChooseStorageFolder, PutsTheChosenFolderWithABackslashAndWarnsWhenItIsMissing) {
  struct Case {
    const char* label;
    std::optional<Text> chosen;
    Text field;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"cancelled", std::nullopt, kDesktop + u"\\", false},
      {"existing folder", u"D:\\收件", u"D:\\收件\\", false},
      {"existing folder with backslash", u"D:\\收件\\", u"D:\\收件\\", false},
      {"missing folder is kept", u"E:\\gone", u"E:\\gone\\", true},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    PrepareMachine(s);
    s.files.AddDirectory(u"D:\\收件");
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    run.chosenFolder = c.chosen;

    run.Model().ChooseStorageFolder();

    ASSERT_EQ(run.folderRequests.size(), 1u) << c.label;
    // The dialog opens at the folder the field holds, here the default on the desktop.
    EXPECT_EQ(run.folderRequests[0].startFolder, kDesktop + u"\\") << c.label;
    EXPECT_EQ(run.folderRequests[0].title, u"选择文件夹") << c.label;
    EXPECT_EQ(run.rec.shown.at(u"GlobalPath").text, c.field) << c.label;
    ASSERT_EQ(s.notices.Shown().size(), c.warned ? 1u : 0u) << c.label;
    if (c.warned) {
      EXPECT_EQ(s.notices.Shown()[0].text, u"选择的目录不正确!");
      // This box belongs to the application window, while the questions of MayClose belong to the
      // main window.
      EXPECT_EQ(s.notices.Shown()[0].owner, kAppWindow);
      EXPECT_EQ(s.notices.Shown()[0].flags, win::MB_OK | win::MB_ICONWARNING);
    }
  }
}

TEST(OpenStorageFolder, OpensTheStorageFolder) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().OpenStorageFolder();
  EXPECT_EQ(s.shell.Opened(), std::vector<Text>{kDesktop + u"\\"});
}

TEST(HandleAppNotify, ASecondStartBringsTheWindowBackAndChatWindowsGoToTheScanner) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  sim::SimWindowSpec app;
  app.className = u"TApplication";
  // The handler brings this window to the foreground, so it must exist before the message arrives.
  run.rec.appWindow = s.desktop.CreateWindow(app);
  run.rec.minimized = true;
  run.rec.events.clear();

  run.Model().HandleAppNotify(AppNotifyMessage::From(kAppNotify, kAppNotifyActivate, 0));
  EXPECT_EQ(run.rec.events, (std::vector<std::string>{"restore", "normal", "show"}));
  EXPECT_EQ(s.desktop.GetForegroundWindow(), run.rec.appWindow);

  run.rec.events.clear();
  // A bit above the low word is set, yet the code still counts as a chat window's and the handle
  // 0x4242 is passed on. The next message carries an unknown code and is dropped, so 0x4343 must
  // not turn up.
  run.Model().HandleAppNotify(AppNotifyMessage::From(kAppNotify, 0x10000 + kAppNotifyChatWindow, 0x4242));
  run.Model().HandleAppNotify(AppNotifyMessage::From(kAppNotify, 583, 0x4343));
  EXPECT_EQ(run.chatWindows, std::vector<std::int32_t>{0x4242});
  EXPECT_TRUE(run.rec.events.empty());
}

TEST(SessionEnd, SavesTheSettingsWithoutAskingAndNeverHoldsTheSessionUp) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().ToggleReceiving();
  // This leaves an unsaved change, so finding ckEnd=1 in the file proves that EndSession wrote the
  // settings.
  run.Model().UserSetChecked(u"ckEnd", true);

  EXPECT_TRUE(run.Model().QueryEndSession());
  run.Model().EndSession(true);

  EXPECT_TRUE(s.notices.Shown().empty());
  EXPECT_TRUE(ContainsText(Utf8ToText(FileBytes(s, kSettingsPath)), u"ckEnd=1\r\n"));
  // The run is still on when the session ends, so its hook has to be removed here, once.
  EXPECT_EQ(run.rec.endHooks, 1);
}

// A scheduled shutdown ends the session with nobody there: the rows waiting
// for the log are tried once more, and what is lost goes to a tray note, no
// box that would hold the shutdown up. A session that goes on tries nothing.
TEST(SessionEnd, RowsTheLogDidNotTakeAreTriedOnceMoreAndCountedInATrayNote) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().ToggleReceiving();
  run.unwrittenRows = 2;
  run.rec.events.clear();
  // Switching on showed a balloon of its own, which has to go before the notes of the session end
  // are counted.
  run.rec.balloons.clear();

  // False means that the session goes on after all: the rows must stay untouched for the real end
  // that follows.
  run.Model().EndSession(false);
  EXPECT_TRUE(run.rec.events.empty());
  run.Model().EndSession(true);

  EXPECT_EQ(std::count(run.rec.events.begin(), run.rec.events.end(), "write waiting rows"), 1);
  EXPECT_TRUE(s.notices.Shown().empty());
  ASSERT_EQ(run.rec.balloons.size(), 1u);
  EXPECT_TRUE(ContainsText(run.rec.balloons[0], u"系统关闭时还有 2 条记录没能写入接收记录")) << TextToUtf8(run.rec.balloons[0]);
}

// SetUp puts the stored state into the check box without running its click action. A click by the
// user does run it and passes the new state, here false.
TEST(AutoRun, RestoringTheCheckBoxDoesNotClickItButTheUserDoes) {
  SimPlatform s;
  PrepareMachine(s);
  s.files.AddFile(kSettingsPath, "[SETTING]\r\nckAutoRun=1\r\n");
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_TRUE(run.Control(u"ckAutoRun").checked);
  EXPECT_TRUE(run.autoRunClicks.empty());
  run.Model().UserSetChecked(u"ckAutoRun", false);
  EXPECT_EQ(run.autoRunClicks, std::vector<bool>{false});
}

}  // namespace
}  // namespace quorvel
