// The Run entry behind "开机自动启动".
#include <gtest/gtest.h>

#include <optional>

#include "core/unattended/Autostart.h"
#include "platform/sim/SimPlatform.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

// Checks what switching autostart on or off does to the Run keys of the user and the machine, and
// what the user is told. Each test prepares a simulated registry, calls SetAutostart and compares
// the stored values and its result. Texts gathers the notices in the order shown and checks the
// caption and flags of each on the way, so a test need only list the wording.
std::vector<Text> Texts(SimPlatform& s) {
  std::vector<Text> out;
  for (const auto& b : s.notices.Shown()) {
    EXPECT_EQ(b.caption, u"提示");
    EXPECT_EQ(b.flags, win::MB_OK | win::MB_ICONWARNING);
    out.push_back(b.text);
  }
  return out;
}

// Comes first in every call, checked or unchecked, even when there turns out to be nothing to
// remove. The outcome follows as the second notice.
const Text kNotice = u"软件自动启动需要写入到注册表,如安全软件有提示,请点允许并信任!";

TEST(SetAutostart, CheckingWritesTheQuotedPathWhenItHasABlank) {
  for (const auto& [exe, data] : std::vector<std::pair<Text, Text>>{
           {u"C:\\Program Files\\Quorvel\\Quorvel.exe", u"\"C:\\Program Files\\Quorvel\\Quorvel.exe\""},
           {u"D:\\Tools\\Quorvel.exe", u"D:\\Tools\\Quorvel.exe"}}) {
    SimPlatform s;
    // Only the machine's key is set up. The value must still arrive under the user's key, which is
    // not prepared here.
    s.registry.AddKey(RegRoot::LocalMachine, kRunKey);
    s.processes.SetCurrentProcess(100, exe);
    EXPECT_TRUE(SetAutostart(s, 0x10, true));
    // The value name is spelled out instead of taken from kAutostartValue, so a change of the name
    // in use shows up here.
    const auto v = s.registry.GetValue(RegRoot::CurrentUser, kRunKey, u"OrvaneQuorvel");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, win::REG_SZ);
    EXPECT_EQ(v->text, data);
    EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, u"操作成功!"}));
  }
}

TEST(SetAutostart, UncheckingRemovesTheEntryOrReportsSuccessWithoutOne) {
  SimPlatform s;
  s.registry.SetValue(RegRoot::CurrentUser, kRunKey, u"OrvaneQuorvel", {win::REG_SZ, 0, u"x"});
  EXPECT_TRUE(SetAutostart(s, 0x10, false));
  EXPECT_FALSE(s.registry.GetValue(RegRoot::CurrentUser, kRunKey, u"OrvaneQuorvel"));
  // The entry is already gone by now. Having nothing to remove counts as success and shows the
  // same two notices.
  EXPECT_TRUE(SetAutostart(s, 0x10, false));
  EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, u"操作成功!", kNotice, u"操作成功!"}));
}

TEST(SetAutostart, ARefusedWriteShowsTheFailureAndWritesNothing) {
  SimPlatform s;
  s.registry.AddKey(RegRoot::LocalMachine, kRunKey);
  s.registry.AddKey(RegRoot::CurrentUser, kRunKey);
  s.registry.DenyWrites(RegRoot::CurrentUser, kRunKey);
  EXPECT_FALSE(SetAutostart(s, 0x10, true));
  EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, u"写入自动启动到注册表失败,请退出安全软件后重试!"}));
  // The machine's key is still writable, so a count of 0 also shows that a refused write does not
  // fall back to it.
  EXPECT_EQ(s.registry.WriteCount(), 0);
}

// The entry is the user's, whatever the user's rights: the machine's key is
// never written, and an entry an earlier version left there goes where the
// user may remove it.
TEST(SetAutostart, TheUsersKeyHoldsTheEntryAndAnOldMachineEntryGoes) {
  using Entry = std::optional<Text>;
  const Text exe = u"C:\\Users\\小王\\AppData\\Local\\Programs\\Quorvel\\Quorvel.exe";
  // An Entry without a value means no registry value at all. A machine entry that cannot be
  // removed matters only when unchecking: checking still succeeds, as the user's key holds the new
  // path, while unchecking fails, since Windows would go on starting the program from the
  // machine's key.
  struct Case {
    const char* what;
    bool machineWritable;
    Entry machineBefore, userBefore;
    bool checked;
    Entry machineAfter, userAfter;
    bool ok;
  } cases[] = {
      {"a normal user checks: the user's key", false, {}, {}, true, {}, exe, true},
      {"an administrator checks: the user's key too", true, {}, {}, true, {}, exe, true},
      {"an administrator checks: an earlier machine entry goes", true, u"old", {}, true, {}, exe, true},
      {"a normal user checks: the earlier machine entry stays", false, u"old", {}, true, u"old", exe, true},
      {"checking again writes the new place", false, {}, u"old", true, {}, exe, true},
      {"a normal user unchecks: gone from the user's key", false, {}, exe, false, {}, {}, true},
      {"an administrator unchecks: gone from both", true, exe, exe, false, {}, {}, true},
      {"a normal user unchecks without any entry", false, {}, {}, false, {}, {}, true},
      {"a normal user cannot remove the machine's entry", false, u"old", exe, false, u"old", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPlatform s;
    s.processes.SetCurrentProcess(100, exe);
    s.registry.AddKey(RegRoot::LocalMachine, kRunKey);
    if (c.machineBefore) s.registry.SetValue(RegRoot::LocalMachine, kRunKey, kAutostartValue, {win::REG_SZ, 0, *c.machineBefore});
    if (c.userBefore) s.registry.SetValue(RegRoot::CurrentUser, kRunKey, kAutostartValue, {win::REG_SZ, 0, *c.userBefore});
    // Closed only after the old entry is in place, so that the case begins with an entry the user
    // cannot remove.
    if (!c.machineWritable) s.registry.DenyWrites(RegRoot::LocalMachine, kRunKey);
    EXPECT_EQ(SetAutostart(s, 0x10, c.checked), c.ok);
    const auto text = [&](RegRoot root) -> Entry {
      const auto v = s.registry.GetValue(root, kRunKey, kAutostartValue);
      if (!v) return std::nullopt;
      EXPECT_EQ(v->type, win::REG_SZ);
      return v->text;
    };
    // The path holds no blank: written as it is.
    EXPECT_EQ(text(RegRoot::LocalMachine), c.machineAfter);
    // The user's side is not rolled back when the machine's side fails: in the last case the
    // user's entry is gone, "old" stays in the machine's key, and the failure text is shown.
    EXPECT_EQ(text(RegRoot::CurrentUser), c.userAfter);
    EXPECT_EQ(Texts(s), (std::vector<Text>{kNotice, c.ok ? u"操作成功!" : u"写入自动启动到注册表失败,请退出安全软件后重试!"}));
  }
}

}  // namespace
}  // namespace quorvel
