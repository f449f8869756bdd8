// "开机自动启动" against the real registry of the Wine prefix, whose machine
// hive a user may write: the click writes or removes the user's Run entry and
// says so, an entry an earlier version left in the machine's key goes, a user
// whom the machine's key refuses is served the same, and a start with the box
// stored as checked leaves the entry alone.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "ObservedPlatform.h"
#include "ProcessWindows.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "Win32TestSupport.h"
#include "core/unattended/Autostart.h"
#include "platform/win32/WinText.h"

namespace {

using quorvel::win32::W;

const std::wstring kRunKey = W(quorvel::kRunKey);
const std::wstring kValue = W(quorvel::kAutostartValue);

// The Run entry read straight from the registry; none when absent or not a
// plain string.
std::optional<std::wstring> RunEntry(HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, kRunKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0;
  wchar_t data[1024] = {};
  DWORD size = sizeof(data) - sizeof(wchar_t);
  const LONG result = ::RegQueryValueExW(key, kValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(data);
}

bool SetRunEntry(const std::optional<std::wstring>& data, HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(root, kRunKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG result = ERROR_SUCCESS;
  if (data) {
    result = ::RegSetValueExW(key, kValue.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data->c_str()),
                              static_cast<DWORD>((data->size() + 1) * sizeof(wchar_t)));
  } else if (::RegDeleteValueW(key, kValue.c_str()) == ERROR_FILE_NOT_FOUND) {
    result = ERROR_SUCCESS;
  }
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// What Windows has to run: this program's path, quoted when it has a blank.
std::wstring OwnCommand() {
  wchar_t path[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring own(path);
  return own.find(L' ') == std::wstring::npos ? own : L"\"" + own + L"\"";
}

// The registry as a user without administrator rights has it: the machine's
// keys open for reading only.
class UserRightsRegistry final : public quorvel::IRegistry {
 public:
  explicit UserRightsRegistry(quorvel::IRegistry& real) : real_(real) {}
  std::unique_ptr<quorvel::IRegKey> OpenKey(quorvel::RegRoot root, const quorvel::Text& path, bool create, bool writable) override {
    if (root == quorvel::RegRoot::LocalMachine && (create || writable)) return nullptr;
    return real_.OpenKey(root, path, create, writable);
  }

 private:
  quorvel::IRegistry& real_;
};

class AutostartRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetRunEntry(std::nullopt));
    ASSERT_TRUE(SetRunEntry(std::nullopt, HKEY_CURRENT_USER));
  }
  ~AutostartRegistryTest() override {
    // A box a failed case left open is answered, so that its worker ends.
    const bool ended = quorvel::test::WaitUntil([&] {
      if (HWND box = quorvel::test::FindDialog(::GetCurrentProcessId(), quorvel::test::kNoticeCaption))
        quorvel::test::PressDialogButton(box, IDOK);
      return seams_->threads.Running() == 0;
    }, 15000);
    if (!ended) (void)seams_.release();
    SetRunEntry(std::nullopt);
    SetRunEntry(std::nullopt, HKEY_CURRENT_USER);
  }
  std::unique_ptr<quorvel::test::ObservedPlatform> seams_ = std::make_unique<quorvel::test::ObservedPlatform>();
};

TEST_F(AutostartRegistryTest, ClickWritesOrRemovesTheUsersRunEntryAndReportsSuccess) {
  struct Case {
    const char* what;
    std::optional<std::wstring> machineBefore, userBefore;
    bool checked;
    std::optional<std::wstring> userAfter;
  };
  // The machine's key never holds the entry afterwards: an earlier version's
  // is removed (the prefix's user may write the machine's key).
  const Case cases[] = {
      {"checking writes this program", std::nullopt, std::nullopt, true, OwnCommand()},
      {"checking again after a move writes the new place", std::nullopt, L"C:\\Old Place\\Quorvel.exe", true,
       OwnCommand()},
      {"checking removes an earlier version's machine entry", OwnCommand(), std::nullopt, true, OwnCommand()},
      {"unchecking removes the entry", std::nullopt, OwnCommand(), false, std::nullopt},
      {"unchecking removes an earlier version's machine entry", OwnCommand(), std::nullopt, false, std::nullopt},
      {"unchecking without an entry", std::nullopt, std::nullopt, false, std::nullopt},
  };
  seams_->notices.AnswerAtOnce(IDOK);
  std::size_t shownBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetRunEntry(c.machineBefore));
    ASSERT_TRUE(SetRunEntry(c.userBefore, HKEY_CURRENT_USER));
    EXPECT_TRUE(quorvel::SetAutostart(seams_->platform, 0, c.checked));
    EXPECT_EQ(RunEntry(HKEY_CURRENT_USER), c.userAfter);
    EXPECT_EQ(RunEntry(), std::nullopt) << "the machine's key";
    const auto shown = seams_->notices.Shown();
    ASSERT_EQ(shown.size(), shownBefore + 2);
    EXPECT_EQ(shown[shownBefore].text, quorvel::kAutostartNotice);
    EXPECT_EQ(shown[shownBefore + 1].text, quorvel::kAutostartDone);
    for (std::size_t i = shownBefore; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].caption, u"提示");
      EXPECT_EQ(shown[i].flags, static_cast<std::uint32_t>(MB_OK | MB_ICONWARNING));
    }
    shownBefore = shown.size();
  }
}

TEST_F(AutostartRegistryTest, WithoutRightsToTheMachineKeyTheUsersKeyHoldsTheEntry) {
  UserRightsRegistry userRights(seams_->system.AsPlatform().registry);
  quorvel::Platform p = seams_->platform;
  quorvel::Platform user{p.desktop, p.input, p.clock, p.accessibility, p.processes, p.files, userRights, p.shell, p.notices,
                    p.threads};
  seams_->notices.AnswerAtOnce(IDOK);
  EXPECT_TRUE(quorvel::SetAutostart(user, 0, true));
  EXPECT_EQ(RunEntry(HKEY_CURRENT_USER), OwnCommand());
  EXPECT_EQ(RunEntry(), std::nullopt);
  EXPECT_TRUE(quorvel::SetAutostart(user, 0, false));
  EXPECT_EQ(RunEntry(HKEY_CURRENT_USER), std::nullopt);
  const auto shown = seams_->notices.Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].text, quorvel::kAutostartDone) << "a normal user's tick succeeds";
  EXPECT_EQ(shown[3].text, quorvel::kAutostartDone);
}

TEST_F(AutostartRegistryTest, RealBoxesAskFirstThenReportAndTheEntryIsWrittenBetween) {
  // 0 running, 1 failed, 2 succeeded; shared, as the worker may outlive a failed case.
  auto outcome = std::make_shared<std::atomic<int>>(0);
  seams_->threads.Start([p = &seams_->platform, outcome] { *outcome = quorvel::SetAutostart(*p, 0, true) ? 2 : 1; });
  const DWORD self = ::GetCurrentProcessId();
  const std::wstring expected[] = {W(quorvel::kAutostartNotice), W(quorvel::kAutostartDone)};
  for (const std::wstring& text : expected) {
    HWND box = nullptr;
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return (box = quorvel::test::FindDialog(self, quorvel::test::kNoticeCaption)) != nullptr; }))
        << "no box \"提示\"; windows:\n" << quorvel::test::Describe(quorvel::test::ProcessTopWindows(self));
    EXPECT_EQ(quorvel::test::BoxText(box), text);
    // While the first box is up, nothing has been written yet.
    if (&text == &expected[0]) {
      EXPECT_EQ(RunEntry(HKEY_CURRENT_USER), std::nullopt);
    }
    ASSERT_TRUE(quorvel::test::PressDialogButton(box, IDOK));
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !::IsWindow(box); }));
  }
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return outcome->load() != 0; }));
  EXPECT_EQ(outcome->load(), 2);
  EXPECT_EQ(RunEntry(HKEY_CURRENT_USER), OwnCommand());
}

// The program restores the box from its settings without rewriting the entry.
class AutostartAtStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetRunEntry(std::nullopt));
    ASSERT_TRUE(SetRunEntry(std::nullopt, HKEY_CURRENT_USER));
    ASSERT_TRUE(data_.Empty());
  }
  void TearDown() override {
    std::string why;
    EXPECT_TRUE(run_.Close(why)) << why;
    SetRunEntry(std::nullopt);
    SetRunEntry(std::nullopt, HKEY_CURRENT_USER);
    EXPECT_TRUE(data_.Empty());
  }
  quorvel::test::QuorvelDataFolder data_;
  quorvel::test::QuorvelSession run_;
};

TEST_F(AutostartAtStartTest, StoredCheckedBoxWritesNoEntryAndShowsNoBox) {
  ASSERT_TRUE(::CreateDirectoryW(data_.Path().c_str(), nullptr));
  {
    std::ofstream ini(std::filesystem::path(data_.File(L"Setting.ini")), std::ios::binary);
    ini << "[SETTING]\r\nckAutoRun=1\r\n";
    ASSERT_TRUE(ini.good());
  }
  std::string why;
  ASSERT_TRUE(run_.Start(why)) << why;
  // The settings are loaded while the window is created, before it shows.
  HWND autoRun = quorvel::test::FindDescendant(run_.Form(), L"Button", L"开机自动启动");
  ASSERT_NE(autoRun, nullptr);
  EXPECT_EQ(::SendMessageW(autoRun, BM_GETCHECK, 0, 0), BST_CHECKED) << "the stored state was not restored";
  EXPECT_EQ(RunEntry(), std::nullopt);
  EXPECT_EQ(RunEntry(HKEY_CURRENT_USER), std::nullopt);
  const auto windows = run_.TopWindows();
  for (const auto& w : windows) EXPECT_NE(w.className, L"#32770") << quorvel::test::Describe(windows);
}

}  // namespace
