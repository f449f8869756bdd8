// The receive rules on the main window: their defaults, how Setting.ini keeps
// them beside the keys of earlier builds, the freeze while receiving, the fill
// of the types that run code, and what a switch-on hands the run.
#include <gtest/gtest.h>

#include "core/form/ReceiveRulesSettings.h"
#include "core/form/ReceivedFileOpen.h"
#include "core/settings/SettingsEncoding.h"
#include "form_fixture.h"

namespace quorvel {
namespace {

using namespace quorvel::test;
using sim::SimPlatform;

// One list serves two checks, so a name added here must satisfy both: the control sits in
// kTabRules, and it is disabled while receiving and enabled again afterwards. The freeze check
// uses at(), which throws for a control that was never shown.
const Text kRulesPageControls[] = {kRuleChatMode, u"LblRuleChats", kRuleChats, u"LblRuleTypes",
                                   kRuleTypes,    kRuleFillRunsCode, kRuleFolders};

// Compares field by field, the lists in order and as spelled, so .exe, BAT differs from BAT, .exe.
// A field added to ReceiveRules must be added here too, or these tests would pass whatever its
// value.
bool SameRules(const ReceiveRules& a, const ReceiveRules& b) {
  return a.chatMode == b.chatMode && a.chats == b.chats && a.refusedTypes == b.refusedTypes && a.folders == b.folders;
}

Text SettingsText(SimPlatform& s) { return DecodeSettingsText(s.codePage, FileBytes(s, kSettingsPath)); }

TEST(ReceiveRulesForm, DefaultsAcceptEveryOfferAndAFirstSaveWritesNoRuleKey) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_EQ(run.Control(kRuleChatMode).text, u"接收所有聊天的文件");
  EXPECT_EQ(run.Control(kRuleChatMode).items,
            (std::vector<Text>{u"接收所有聊天的文件", u"只接收下列聊天的文件", u"不接收下列聊天的文件"}));
  EXPECT_TRUE(run.Control(kRuleChats).lines.empty());
  EXPECT_TRUE(run.Control(kRuleTypes).lines.empty());
  EXPECT_TRUE(run.Control(kRuleFolders).checked);
  EXPECT_EQ(run.Control(kRuleFillRunsCode).caption, u"填入会运行代码的类型");
  for (const Text& name : kRulesPageControls) EXPECT_EQ(run.Control(name).container, kTabRules) << TextToUtf8(name);

  run.Model().ToggleReceiving();
  EXPECT_TRUE(SameRules(run.shared.runConfiguration.Get()->rules, ReceiveRules{}));
  run.Model().ToggleReceiving();
  ASSERT_TRUE(run.CloseAnsweringNo());
  const Text ini = SettingsText(s);
  for (const Text key : {kRuleChatMode, kRuleChats, kRuleTypes, kRuleFolders})
    EXPECT_FALSE(ContainsText(ini, key + u"=")) << TextToUtf8(ini);
}

// Three forms over one SimPlatform stand for three starts of the program: the simulated files
// carry Setting.ini from one to the next, while each FormRun brings its own controls and shared
// state.
TEST(ReceiveRulesForm, RulesSurviveARestartInSettingIniAndReachTheRun) {
  SimPlatform s;
  PrepareMachine(s);
  {
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    run.Model().UserSelectEntry(kRuleChatMode, 1);
    // A title may hold the list's separator and its escape; blank lines and
    // blanks at the ends of a line are nothing.
    run.Model().UserSetLines(kRuleChats, {u"李四", u"", u"  项目|二期\\群  ", u"王五"});
    run.Model().UserSetLines(kRuleTypes, {u".exe", u"BAT", u" "});
    run.Model().UserSetChecked(kRuleFolders, false);
    ASSERT_TRUE(run.CloseAnsweringNo());
  }
  // After the keys of earlier builds; the memos write no reply-style files.
  const Text ini = SettingsText(s);
  // Traced by hand, the second chat loses its outer blanks and becomes 项目|二期\群, then is written as
  // 项目\|二期\\群, so its own bar is not taken for the separator. BAT stays as typed: saving adds no
  // dot and changes no case.
  EXPECT_TRUE(ContainsText(ini, u"GlobalPath=C:\\Users\\me\\Desktop\\\r\nEdtRuleChatMode=1\r\n"
                                u"EdtRuleChats=李四|项目\\|二期\\\\群|王五\r\nEdtRuleTypes=.exe|BAT\r\n"
                                u"ckRuleFolders=0\r\n\r\n"))
      << TextToUtf8(ini);
  EXPECT_FALSE(s.files.FileExists(kDataFolder + u"EdtRuleChats.dat"));
  EXPECT_FALSE(s.files.FileExists(kDataFolder + u"EdtRuleTypes.dat"));

  FormRun again(s);
  ASSERT_TRUE(again.Model().SetUp());
  EXPECT_EQ(again.Control(kRuleChatMode).text, u"只接收下列聊天的文件");
  EXPECT_EQ(again.Control(kRuleChats).lines, (std::vector<Text>{u"李四", u"项目|二期\\群", u"王五"}));
  EXPECT_EQ(again.Control(kRuleTypes).lines, (std::vector<Text>{u".exe", u"BAT"}));
  EXPECT_FALSE(again.Control(kRuleFolders).checked);
  EXPECT_EQ(again.rec.shown.at(kRuleChats).lines, again.Control(kRuleChats).lines);  // shown as loaded

  again.Model().ToggleReceiving();
  ReceiveRules expected;
  expected.chatMode = ChatRuleMode::OnlyListed;
  expected.chats = {u"李四", u"项目|二期\\群", u"王五"};
  expected.refusedTypes = {u".exe", u"BAT"};
  expected.folders = false;
  EXPECT_TRUE(SameRules(again.shared.runConfiguration.Get()->rules, expected));

  // Set back to the defaults, the keys the file holds say so.
  again.Model().ToggleReceiving();
  // Unlike at a first save, a key the file already holds is written even with its default value.
  // Left alone, the old EdtRuleChatMode=1 would be read again at the next start.
  again.Model().UserSelectEntry(kRuleChatMode, 0);
  again.Model().UserSetLines(kRuleChats, {});
  again.Model().UserSetLines(kRuleTypes, {});
  again.Model().UserSetChecked(kRuleFolders, true);
  ASSERT_TRUE(again.CloseAnsweringNo());
  EXPECT_TRUE(ContainsText(SettingsText(s), u"EdtRuleChatMode=0\r\nEdtRuleChats=\r\nEdtRuleTypes=\r\nckRuleFolders=1\r\n"))
      << TextToUtf8(SettingsText(s));
  FormRun third(s);
  ASSERT_TRUE(third.Model().SetUp());
  third.Model().ToggleReceiving();
  EXPECT_TRUE(SameRules(third.shared.runConfiguration.Get()->rules, ReceiveRules{}));
}

TEST(ReceiveRulesForm, EachSwitchOnTakesTheRulesOfThatMomentAndEarlierRunsKeepTheirs) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().UserSelectEntry(kRuleChatMode, 2);
  run.Model().UserSetLines(kRuleChats, {u"某群"});
  run.Model().ToggleReceiving();
  // The pointer is held across two more toggles and a change of the list. It must still show one
  // chat when the current configuration shows two, so a switch-on has to publish a new
  // configuration and not alter the one earlier holders read.
  const auto first = run.shared.runConfiguration.Get();
  run.Model().ToggleReceiving();
  run.Model().UserSetLines(kRuleChats, {u"某群", u"另一群"});
  run.Model().ToggleReceiving();
  EXPECT_EQ(first->rules.chatMode, ChatRuleMode::EveryExceptListed);
  EXPECT_EQ(first->rules.chats, std::vector<Text>{u"某群"});
  EXPECT_EQ(run.shared.runConfiguration.Get()->rules.chats, (std::vector<Text>{u"某群", u"另一群"}));
}

TEST(ReceiveRulesForm, HandEditedValuesThatCannotBeReadGiveTheDefaults) {
  SimPlatform s;
  PrepareMachine(s);
  s.files.AddDirectory(kDataFolder);
  // Mode 7 lies outside the three entries, 0 to 2, and yes is no value the check box reads, so
  // both fall back: entry 0 and checked. The types line splits into an empty piece, .exe, another
  // empty piece and a lone backslash; the empty ones are dropped, and the backslash, with nothing
  // after it to escape, stays an entry.
  s.files.AddFile(kSettingsPath, "[SETTING]\r\nedtrulechatmode=7\r\nCKRULEFOLDERS=yes\r\nEdtRuleTypes=|.exe||\\\r\n");
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_EQ(run.Control(kRuleChatMode).itemIndex, 0);
  EXPECT_TRUE(run.Control(kRuleFolders).checked);
  EXPECT_EQ(run.Control(kRuleTypes).lines, (std::vector<Text>{u".exe", u"\\"}));
}

TEST(ReceiveRulesList, EntriesSurviveJoiningWhateverTheyHold) {
  const std::vector<std::vector<Text>> lists = {
      {},
      {u"李四"},
      {u"a|b", u"c\\d", u"\\|", u"|", u"\\", u"e\\\\|f"},
      {u"名字 带 空格", u"=等号;分号[括号]"},
  };
  // Splitting must undo joining exactly, and an empty list must come back as no entries, not as
  // one empty entry.
  for (const auto& list : lists) EXPECT_EQ(SplitRuleList(JoinRuleList(list)), list) << TextToUtf8(JoinRuleList(list));
  // A bar inside an entry becomes \| and a backslash becomes \\. Were the backslash left single,
  // an entry ending in one, such as c\, would swallow a separator that followed it.
  EXPECT_EQ(JoinRuleList({u"a|b", u"c\\"}), u"a\\|b|c\\\\");
  // By hand: a lone backslash stands for itself.
  EXPECT_EQ(SplitRuleList(u"C:\\x|y\\"), (std::vector<Text>{u"C:\\x", u"y\\"}));
}

TEST(ReceiveRulesForm, TheFillButtonAddsTheTypesThatRunCodeKeepingTheUsersOwn) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().UserPressed(kRuleFillRunsCode);
  const std::vector<Text> all = RunsCodeTypes();
  EXPECT_EQ(run.Control(kRuleTypes).lines, all);
  EXPECT_EQ(run.rec.shown.at(kRuleTypes).lines, all);
  // Every one is a type the record page will not open.
  for (const Text& type : all) EXPECT_TRUE(RunsCodeWhenOpened(u"a" + type)) << TextToUtf8(type);
  for (const Text type : {u".exe", u".bat", u".docm", u".lnk", u".download"})
    EXPECT_NE(std::find(all.begin(), all.end(), type), all.end()) << TextToUtf8(type);

  // The user's own types stay first; one already there in another spelling is not added again.
  run.Model().UserSetLines(kRuleTypes, {u".7z", u"EXE", u"", u"..Bat "});
  run.Model().UserPressed(kRuleFillRunsCode);
  const auto& filled = run.Control(kRuleTypes).lines;
  // EXE counts as .exe and ..Bat as .bat, so the fill leaves those two out; the blank line is
  // dropped and .7z is extra. That makes 3 kept lines plus all.size() - 2 added ones, which is
  // all.size() + 1.
  ASSERT_EQ(filled.size(), all.size() + 1);
  EXPECT_EQ((std::vector<Text>(filled.begin(), filled.begin() + 3)), (std::vector<Text>{u".7z", u"EXE", u"..Bat"}));
  EXPECT_EQ(std::count(filled.begin(), filled.end(), u".exe"), 0);
  // A copy, since filled refers to the control's own lines and would follow whatever the second
  // press did to them.
  const std::vector<Text> before = filled;
  run.Model().UserPressed(kRuleFillRunsCode);
  EXPECT_EQ(run.Control(kRuleTypes).lines, before);
}

TEST(ReceiveRulesForm, ThePageIsFrozenWhileReceivingAndItsButtonDoesNothing) {
  SimPlatform s;
  PrepareMachine(s);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().ToggleReceiving();
  for (const Text& name : kRulesPageControls) EXPECT_FALSE(run.rec.shown.at(name).enabled) << TextToUtf8(name);
  // The press goes straight to the model although the button is shown disabled, so the model
  // itself must refuse it while receiving.
  run.Model().UserPressed(kRuleFillRunsCode);
  EXPECT_TRUE(run.Control(kRuleTypes).lines.empty());
  run.Model().ToggleReceiving();
  for (const Text& name : kRulesPageControls) EXPECT_TRUE(run.rec.shown.at(name).enabled) << TextToUtf8(name);
}

}  // namespace
}  // namespace quorvel
