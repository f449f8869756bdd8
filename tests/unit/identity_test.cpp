// The client's executable and QQ number, and the environment preparations.
#include <gtest/gtest.h>

#include "core/client/Environment.h"
#include "core/client/Identity.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

constexpr std::uint32_t kQQPid = 4242;
const Text kQQPath = u"C:\\Program Files\\Tencent\\QQ\\Bin\\QQ.exe";

// Windows belong together by process id, which is how the tests link a chat window to its client's
// marker. The markers are mostly created hidden, chat windows visible.
HWnd AddWindow(SimPlatform& s, const Text& cls, const Text& title, std::uint32_t pid, bool visible = true) {
  sim::SimWindowSpec spec;
  spec.className = cls;
  spec.title = title;
  spec.processId = pid;
  spec.visible = visible;
  return s.desktop.CreateWindow(spec);
}

// The full path counts when it can be read and names an existing file. Otherwise the bare name
// from the process snapshot is used, and without a snapshot the result is empty.
TEST(GetWindowExePath, PrefersTheFullPathAndFallsBackToTheSnapshotName) {
  struct Case {
    const char* label;
    Text imagePath;
    bool exists;
    bool denied;
    bool snapshot;
    Text expected;
  };
  // The path has 3 + 270 + 7 = 280 characters. The file does exist under it, but the path cut at
  // 260 names no file, so the snapshot's name is used.
  const Text longPath = u"C:\\" + Text(270, u'd') + u"\\QQ.exe";
  const std::vector<Case> cases = {
      {"readable and existing", kQQPath, true, false, true, kQQPath},
      {"access refused", kQQPath, true, true, true, u"QQ.exe"},
      {"path over 260 characters is cut", longPath, true, false, true, u"QQ.exe"},
      {"no snapshot either", kQQPath, true, true, false, u""},
      {"file gone, snapshot has it", kQQPath, false, false, true, u"QQ.exe"},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    const HWnd chat = AddWindow(s, u"TXGuiFoundation", u"张三", kQQPid);
    s.processes.AddProcess(kQQPid, {c.imagePath, c.denied});
    s.processes.SetSnapshotAvailable(c.snapshot);
    if (c.exists) s.files.AddFile(c.imagePath);
    EXPECT_EQ(GetWindowExePath(s, chat), c.expected) << c.label;
  }
}

TEST(GetWindowExePath, ProcessGoneBetweenTheStepsGivesTheCandidate) {
  SimPlatform s;
  const HWnd chat = AddWindow(s, u"TXGuiFoundation", u"张三", kQQPid);
  s.processes.AddProcess(kQQPid, {kQQPath, false});  // the file itself is not on the sim disk
  // The process vanishes right after its path was read, so the snapshot has no entry for it. The
  // path is then returned although its file was not found, unlike the refused case above, where no
  // path was ever read.
  s.processes.SetAfterImagePathRead([&] { s.processes.RemoveProcess(kQQPid); });
  EXPECT_EQ(GetWindowExePath(s, chat), kQQPath);
}

TEST(GetWindowExePath, ClosedWindowGivesEmpty) {
  SimPlatform s;
  EXPECT_EQ(GetWindowExePath(s, 0x999), u"");
}

TEST(GetProcessQQ, ReadsTheMarkerOfTheSameProcess) {
  SimPlatform s;
  // Markers of process 7 are created before and after those of the client, so picking the first or
  // the last marker without comparing process ids would give 11111 or 99999.
  AddWindow(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_11111", 7, false);  // another client
  AddWindow(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_22222", kQQPid, false);
  AddWindow(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_12345678", kQQPid, false);  // highest wins
  AddWindow(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_99999", 7, false);
  const HWnd chat = AddWindow(s, u"TXGuiFoundation", u"张三", kQQPid);
  s.desktop.SetForeground(chat);
  EXPECT_EQ(GetProcessQQ(s, chat), u"12345678");
}

// A number that cannot be found is the text "0", not an empty string, and name templates insert it
// as it is.
TEST(GetProcessQQ, GivesZeroWithoutAMarkerOrClientClass) {
  {
    SimPlatform s;
    const HWnd chat = AddWindow(s, u"TXGuiFoundation", u"张三", kQQPid);
    s.desktop.SetForeground(chat);
    EXPECT_EQ(GetProcessQQ(s, chat), u"0");
    AddWindow(s, u"X", u"qqexchangewnd_shortcut_prefix", kQQPid, false);  // marker text but no number lead
    EXPECT_EQ(GetProcessQQ(s, chat), u"0");
  }
  {
    SimPlatform s;
    AddWindow(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_1", kQQPid, false);
    const HWnd chat = AddWindow(s, u"TXGuiFoundation", u"张三", kQQPid);
    // A locked workstation has no foreground window: the marker is still found.
    EXPECT_EQ(GetProcessQQ(s, chat), u"1");
  }
  {
    SimPlatform s;
    AddWindow(s, u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_1", kQQPid, false);
    // The class name has to match in full: this one has an extra letter, so the result is "0"
    // although the process has a valid marker.
    const HWnd other = AddWindow(s, u"TXGuiFoundationX", u"张三", kQQPid);
    s.desktop.SetForeground(other);
    s.desktop.ClearEvents();
    EXPECT_EQ(GetProcessQQ(s, other), u"0");
    EXPECT_EQ(GetProcessQQ(s, 0x999), u"0");  // closed window
  }
}

const Text kShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The form tests check the same key after switching on.
const Text kAdvanced = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// The sources are tried in order: the shell, the registry value, then the user's profile. A
// backslash is added to what is found without looking at its end, so "D:\" comes back with two.
TEST(GetDesktopFolder, ShellRegistryThenProfile) {
  {
    SimPlatform s;
    s.shell.SetShellDesktop(u"D:\\Users\\me\\Desktop");
    EXPECT_EQ(GetDesktopFolder(s), u"D:\\Users\\me\\Desktop\\");
    s.shell.SetShellDesktop(u"D:\\");
    EXPECT_EQ(GetDesktopFolder(s), u"D:\\\\");
  }
  {
    SimPlatform s;
    s.registry.SetValue(RegRoot::CurrentUser, kShellFolders, u"Desktop", {win::REG_SZ, 0, u"E:\\桌面"});
    EXPECT_EQ(GetDesktopFolder(s), u"E:\\桌面\\");
  }
  {
    SimPlatform s;
    s.shell.SetEnvironment(u"USERPROFILE", u"C:\\Users\\me");
    // A value of nothing but blanks counts as missing, so the profile is used. There an existing
    // Desktop folder wins, and the Chinese name is taken when it is absent.
    s.registry.SetValue(RegRoot::CurrentUser, kShellFolders, u"Desktop", {win::REG_SZ, 0, u" \t"});
    EXPECT_EQ(GetDesktopFolder(s), u"C:\\Users\\me\\桌面\\");
    s.files.AddDirectory(u"C:\\Users\\me\\Desktop");
    EXPECT_EQ(GetDesktopFolder(s), u"C:\\Users\\me\\Desktop\\");
  }
  {
    SimPlatform s;
    // Without a profile variable its part of the path is simply empty.
    EXPECT_EQ(GetDesktopFolder(s), u"\\桌面\\");
  }
}

// Just the value 1 is changed. 0 and 2 stay without a write or warning, a missing value warns, and
// a missing key is passed over in silence.
TEST(ShowFileExtensions, TurnsHidingOffAndWarnsWhenItCannot) {
  struct Case {
    const char* label;
    std::optional<std::uint32_t> before;
    bool keyExists;
    bool denied;
    std::optional<std::uint32_t> after;
    int writes;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"1 becomes 0", 1u, true, false, 0u, 1, false},
      {"0 stays without a write", 0u, true, false, 0u, 0, false},
      {"2 stays", 2u, true, false, 2u, 0, false},
      {"missing value warns", std::nullopt, true, false, std::nullopt, 0, true},
      {"missing key does nothing", std::nullopt, false, false, std::nullopt, 0, false},
      {"refused write warns", 1u, true, true, 1u, 0, true},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    if (c.keyExists) s.registry.AddKey(RegRoot::CurrentUser, kAdvanced);
    if (c.before) s.registry.SetValue(RegRoot::CurrentUser, kAdvanced, u"HideFileExt", {win::REG_DWORD, *c.before, {}});
    if (c.denied) s.registry.DenyWrites(RegRoot::CurrentUser, kAdvanced);
    ShowFileExtensions(s, 0x10);
    // After a successful first call the second finds 0 and writes nothing, so one write is
    // expected in all. A failure is reported again at each call, hence two boxes.
    ShowFileExtensions(s, 0x10);  // each switch-on
    const auto v = s.registry.GetValue(RegRoot::CurrentUser, kAdvanced, u"HideFileExt");
    EXPECT_EQ(v ? std::optional<std::uint32_t>(v->dword) : std::nullopt, c.after) << c.label;
    // Setting up the value does not count as a write: the row that starts at 0 expects none.
    EXPECT_EQ(s.registry.WriteCount(), c.writes) << c.label;
    const auto boxes = s.notices.Shown();
    EXPECT_EQ(boxes.size(), c.warned ? 2u : 0u) << c.label;
    for (const auto& b : boxes) {
      EXPECT_EQ(b.text, u"更改文件夹显示后缀名失败!可能会导致接收失败!");
      EXPECT_EQ(b.caption, u"提示");
      EXPECT_EQ(b.flags, win::MB_OK | win::MB_ICONWARNING);
      EXPECT_EQ(b.owner, 0x10u);
    }
  }
}

}  // namespace
}  // namespace quorvel
