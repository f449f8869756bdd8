// The receiving switch and the ways the main window closes, driven from
// outside on the real Quorvel.exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "ControlIds.h"
#include "ExplorerSetting.h"
#include "ProcessWindows.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "ScreenShot.h"
#include "app/FormLayout.h"

namespace qvform {
namespace {

// Runs the program in a process of its own and judges it by what can be seen from outside: enabled
// states, captions, the pixels of the switch and the files in its data folder. The first case
// turns receiving on and off and checks the same control handles after each step. Two cases begin
// by hiding the window to the tray while receiving; one looks at what is hidden, the other starts
// the program a second time to bring it back. The remaining case closes while stopped, answers the
// question and reads the saved settings once the process has ended.
constexpr COLORREF kStoppedCaption = RGB(255, 0, 0);
constexpr COLORREF kReceivingColour = RGB(0x55, 0x9F, 0x55);  // caption and disk
constexpr COLORREF kStoppedDisk = RGB(0xE0, 0x30, 0x30);
constexpr DWORD kPaintMs = 10000;

// Names a control in a failure message. The id tells apart controls of the same class whose text
// is equal or empty.
std::wstring DescribeControl(HWND control) {
  return quorvel::test::ClassOf(control) + L" #" + std::to_wstring(::GetDlgCtrlID(control)) + L" \"" +
         quorvel::test::WindowText(control) + L"\"";
}

// Each case gets a fresh fixture and with it a newly started program, so no case sees the switch
// as another one left it.
class FormRunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_.Path().empty()) << "no roaming application data folder";
    std::string why;
    ASSERT_TRUE(quorvel_.Start(why)) << why;
  }

  // The controls that receiving freezes: every check box, list, label, memo
  // and the time picker, the shutdown group's frame and the folder button;
  // not the switch itself, today's count, the status line, the page tabs or
  // the record list,
  // and not the folder field, which turns read-only instead.
  std::vector<HWND> SettingControls() const {
    // Selection works by class first: the page tabs and the record list drop out because their
    // classes are not named here. What shares a class with the settings but must not be counted is
    // left out by id, and the switch by its handle.
    const std::vector<std::wstring> kinds = {L"Button", L"ComboBox", L"Static", L"Edit", L"SysDateTimePick32"};
    const std::vector<int> spared = {ControlId(u"RevNum"), ControlId(u"GlobalPath"), quorvel::kStateLineId};
    std::vector<HWND> settings;
    for (HWND child : quorvel::test::Children(quorvel_.Form())) {
      if (child == quorvel_.PlanButton()) continue;
      if (std::find(kinds.begin(), kinds.end(), quorvel::test::ClassOf(child)) == kinds.end()) continue;
      if (std::find(spared.begin(), spared.end(), ::GetDlgCtrlID(child)) != spared.end()) continue;
      settings.push_back(child);
    }
    return settings;
  }

  // The controls among these whose enabled state is not the wanted one.
  static std::wstring NotInState(const std::vector<HWND>& controls, bool enabled) {
    // Collects descriptions instead of returning a bool, so that comparing with an empty text
    // prints the offending controls. An empty list of controls also gives an empty text, which is
    // why the first case checks the number of controls before it relies on this.
    std::wstring wrong;
    for (HWND control : controls)
      if ((::IsWindowEnabled(control) != FALSE) != enabled) wrong += DescribeControl(control) + L"; ";
    return wrong;
  }

  // The switch as the screen shows it: its picture and caption in the
  // colours of the state, none of the other state's.
  bool PlanShows(bool receiving) const {
    // A picture that could not be taken counts as not showing the state, and the callers simply
    // poll again until their time is up.
    const auto shot = ScreenShot::Of(quorvel_.PlanButton());
    if (!shot) return false;
    // The other state's colours must be gone altogether, so a button painted only in part does not
    // pass. Receiving has one colour for caption and disk; stopped has two, and both must be
    // present.
    if (receiving)
      return shot->Count(kReceivingColour) > 0 && shot->Count(kStoppedCaption) == 0 && shot->Count(kStoppedDisk) == 0;
    return shot->Count(kStoppedCaption) > 0 && shot->Count(kStoppedDisk) > 0 && shot->Count(kReceivingColour) == 0;
  }

  // Receiving on, then the close box: the window goes to the tray.
  void HideToTrayWhileReceiving() {
    // The switch must be on before the close is posted: with receiving off, closing asks a
    // question instead of hiding the window.
    ASSERT_TRUE(quorvel_.TogglePlan()) << quorvel::test::Describe(quorvel_.TopWindows());
    ASSERT_TRUE(quorvel_.Receiving());
    quorvel_.PostClose();
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !::IsWindowVisible(quorvel_.Form()); }))
        << "closing while receiving must hide the window";
    ASSERT_TRUE(quorvel::test::Synchronize(quorvel_.Form())) << "the window stopped answering";
  }

  // Finds the top-level window whose visibility stands for the taskbar button; it is a different
  // window from the form. Null when the process has none of that class, so callers assert on the
  // result first.
  HWND ApplicationWindow() const {
    for (const auto& w : quorvel_.TopWindows())
      if (w.className == quorvel::test::kApplicationClass) return w.handle;
    return nullptr;
  }

  // The session is declared last and so destroyed first, before the Explorer setting and the data
  // folder it ran with.
  quorvel::test::QuorvelDataFolder data_;
  // Constructed with 1 before the program starts, while the first case expects to read 0 once
  // receiving is on.
  HideFileExtSetting hideFileExt_{1};
  quorvel::test::QuorvelSession quorvel_;
};

TEST_F(FormRunControlTest, SwitchChangesCaptionColourAndFreezesSettingsWhileReceiving) {
  // Taken once, before the first toggle, so that the same handles are compared while receiving and
  // after it.
  const std::vector<HWND> settings = SettingControls();
  // 26 of the table (all but today's count and the folder field), the
  // shutdown group's frame and the folder button.
  ASSERT_GE(settings.size(), 28u) << "setting controls of the main window not found";
  HWND revNum = ::GetDlgItem(quorvel_.Form(), ControlId(u"RevNum"));
  ASSERT_NE(revNum, nullptr);
  HWND shutWeek = ::GetDlgItem(quorvel_.Form(), ControlId(u"EdtShutWeek"));
  ASSERT_NE(shutWeek, nullptr);
  EXPECT_FALSE(::IsWindowEnabled(shutWeek)) << "the shutdown group's controls start disabled";
  EXPECT_EQ(quorvel_.PlanCaption(), quorvel::test::kStartCaption);
  // Polled, because painting may follow the change of state by a while; the caption text and the
  // enabled states are read at once.
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return PlanShows(false); }, kPaintMs)) << "stopped: red picture and caption";

  ASSERT_TRUE(quorvel_.TogglePlan()) << quorvel::test::Describe(quorvel_.TopWindows());
  EXPECT_EQ(quorvel_.PlanCaption(), quorvel::test::kStopCaption);
  EXPECT_EQ(NotInState(settings, false), L"") << "still enabled while receiving";
  EXPECT_TRUE(::IsWindowEnabled(revNum)) << "today's count stays enabled";
  EXPECT_EQ(HideFileExtSetting::Read(), 0u) << "receiving needs the files' real extensions shown";
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return PlanShows(true); }, kPaintMs)) << "receiving: green picture and caption";

  ASSERT_TRUE(quorvel_.TogglePlan()) << quorvel::test::Describe(quorvel_.TopWindows());
  EXPECT_EQ(quorvel_.PlanCaption(), quorvel::test::kStartCaption);
  // The shutdown group's controls too, although its box is unchecked.
  EXPECT_EQ(NotInState(settings, true), L"") << "still disabled after receiving stopped";
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return PlanShows(false); }, kPaintMs)) << "stopped again: red";
}

TEST_F(FormRunControlTest, CloseWhileReceivingHidesToTrayWithoutAsking) {
  HideToTrayWhileReceiving();
  EXPECT_FALSE(quorvel_.Ended()) << "the program must go on receiving";
  EXPECT_EQ(quorvel::test::FindDialog(quorvel_.Id()), nullptr) << "no question while receiving";
  HWND application = ApplicationWindow();
  ASSERT_NE(application, nullptr);
  EXPECT_FALSE(::IsWindowVisible(application)) << "the taskbar button goes with the window";
  EXPECT_TRUE(quorvel_.Receiving());
}

TEST_F(FormRunControlTest, CloseAnsweredNoEndsProgramAndWritesSettings) {
  HWND startMin = quorvel::test::FindDescendant(quorvel_.Form(), L"Button", L"开始后最小化任务栏");
  ASSERT_NE(startMin, nullptr);
  ASSERT_TRUE(quorvel::test::Click(startMin));
  // BM_GETCHECK passes no pointers, so it works across processes. The wait makes sure the click
  // has taken effect before the close is posted.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return ::SendMessageW(startMin, BM_GETCHECK, 0, 0) == BST_CHECKED; }));

  quorvel_.PostClose();
  HWND question = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return (question = quorvel_.CloseQuestion()) != nullptr; }))
      << "closing while stopped asks first";
  EXPECT_EQ(quorvel::test::WindowText(question), quorvel::test::kNoticeCaption);
  // Read while the question is still open. It also shows that the folder held no settings before,
  // so the file examined below comes from this run.
  EXPECT_FALSE(data_.Exists(L"Setting.ini")) << "nothing is saved before the answer";
  ASSERT_TRUE(quorvel::test::PressDialogButton(question, IDNO, quorvel::test::kNoCaption));
  bool ended = false;
  // The assignment inside the lambda is meant: it keeps the last answer for the assertion that
  // follows the wait.
  quorvel::test::WaitUntil([&] { return ended = quorvel_.Ended(); }, 15000);
  ASSERT_TRUE(ended) << "answering No ends the program";
  // Read only after the end is confirmed, since a running process has no exit code of its own yet.
  EXPECT_EQ(quorvel_.Process().ExitCode(), 0u);

  const std::wstring ini = data_.File(L"Setting.ini");
  ASSERT_TRUE(data_.Exists(L"Setting.ini"));
  // With a null key name the call returns the names of all keys in the section, each ended by a
  // zero and the list by one more.
  std::vector<wchar_t> names(4096, L'\0');
  const DWORD got = ::GetPrivateProfileStringW(L"SETTING", nullptr, L"", names.data(),
                                               static_cast<DWORD>(names.size()), ini.c_str());
  std::vector<std::wstring> keys;
  // Steps from name to name: "ckAutoRun" has 9 characters, so the next name starts 10 places on. A
  // missing section gives a length of 0 and leaves the list empty.
  for (const wchar_t* key = names.data(); key < names.data() + got && *key; key += wcslen(key) + 1)
    keys.emplace_back(key);
  // Compared as a whole vector, so a key that is added, dropped or moved fails the case.
  const std::vector<std::wstring> expected = {L"ckAutoRun",   L"ckAutoStart", L"EdtCkFileTime",  L"EdtShutWeek",
                                              L"EdtShutDelay", L"ckStartMin", L"CkStart",        L"ckEnd",
                                              L"ckFail",      L"GlobalStyle", L"GlobalFile",     L"ckAutoShutDown",
                                              L"EdtShutTime", L"GlobalPath"};
  EXPECT_EQ(keys, expected) << "the keys of a first save, in their order";

  // The default text tells a key that is absent from one saved with an empty value.
  const auto value = [&](const wchar_t* key) {
    wchar_t text[512] = L"";
    ::GetPrivateProfileStringW(L"SETTING", key, L"<missing>", text, 512, ini.c_str());
    return std::wstring(text);
  };
  struct Expected {
    const wchar_t* key;
    std::wstring value;
  };
  const Expected values[] = {
      {L"ckStartMin", L"1"},         // changed by the user in this run
      {L"ckAutoStart", L"0"},        {L"EdtCkFileTime", L"2"}, {L"ckAutoShutDown", L"0"},
      {L"GlobalStyle", L"<日期>\\<昵称>"}, {L"GlobalFile", L"<文件名>"},
  };
  for (const auto& v : values) EXPECT_EQ(value(v.key), v.value) << quorvel::test::Narrow(v.key);
  // The three memos are looked for as files of their own beside Setting.ini, and only their
  // existence is checked.
  for (const wchar_t* memo : {L"EdtSatrtMsg.dat", L"EdtEndMsg.dat", L"EdtFailMsg.dat"})
    EXPECT_TRUE(data_.Exists(memo)) << quorvel::test::Narrow(memo);
}

TEST_F(FormRunControlTest, SecondStartRestoresWindowHiddenToTray) {
  HideToTrayWhileReceiving();
  quorvel::test::ChildProcess second;
  ASSERT_TRUE(second.Start(quorvel::test::QuorvelExe(), L""));
  bool ended = false;
  // A timeout of 0 only asks whether the process has ended; the waiting, up to 15 seconds, is left
  // to WaitUntil.
  quorvel::test::WaitUntil([&] { return ended = second.WaitForExit(0); }, 15000);
  ASSERT_TRUE(ended) << "a second start hands over and ends";
  EXPECT_EQ(second.ExitCode(), 0u);

  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(quorvel_.Form()) != FALSE; }))
      << "the hidden window shows again";
  // A minimised window still counts as visible for IsWindowVisible, so being restored needs this
  // second check.
  EXPECT_FALSE(::IsIconic(quorvel_.Form()));
  HWND application = ApplicationWindow();
  ASSERT_NE(application, nullptr);
  EXPECT_TRUE(::IsWindowVisible(application)) << "and its taskbar button";
  EXPECT_FALSE(quorvel_.Ended());
  EXPECT_TRUE(quorvel_.Receiving()) << "showing the window does not stop receiving";
}

}  // namespace
}  // namespace qvform
