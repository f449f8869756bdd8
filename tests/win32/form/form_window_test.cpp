// The main window's own behaviour, driven from outside on the real
// Quorvel.exe: every way of minimising hides it to the notification area, the
// tray menu opens with the picture item BtnAbout, which does nothing, and the
// window lays itself out again at another density, the page of the receive
// rules included.
#include <gtest/gtest.h>

#include "platform/win32/WinApi.h"
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlIds.h"
#include "ProcessWindows.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "ScreenShot.h"
#include "core/form/FormWindowSize.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinText.h"

namespace qvform {
namespace {

// The tray-style notification the window answers like its icon's.
constexpr UINT kTrayLegacy = 0x0402;
// The icon's tile and arrow, as BtnAbout's picture shows them.
constexpr COLORREF kIconTile = RGB(0x1D, 0x6F, 0xD6);
constexpr COLORREF kIconArrow = RGB(0xFF, 0xC2, 0x2E);

SIZE SizeOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// A child's rectangle in its parent's client coordinates.
RECT RectIn(HWND parent, HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::wstring Describe(const RECT& r) {
  return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L")-(" + std::to_wstring(r.right) + L"," +
         std::to_wstring(r.bottom) + L")";
}

// The visible controls that do not lie whole inside the window's client area.
std::wstring ControlsCutOff(HWND form) {
  RECT client{};
  ::GetClientRect(form, &client);
  std::wstring cut;
  for (HWND child : quorvel::test::Children(form)) {
    if (!::IsWindowVisible(child)) continue;
    const RECT r = RectIn(form, child);
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
      cut += quorvel::test::ClassOf(child) + L" \"" + quorvel::test::WindowText(child) + L"\" " + Describe(r) + L" outside " +
             Describe(client) + L"; ";
  }
  return cut;
}

// The visible controls of the form that overlap one another (a group's frame
// holds its controls and is left out).
std::wstring ControlsOverlapping(HWND form) {
  std::vector<std::pair<HWND, RECT>> shown;
  for (HWND child : quorvel::test::Children(form)) {
    if (!::IsWindowVisible(child) || quorvel::test::ClassOf(child) == L"SysTabControl32") continue;
    if ((::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && quorvel::test::ClassOf(child) == L"Button")
      continue;
    shown.emplace_back(child, RectIn(form, child));
  }
  std::wstring overlapping;
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      RECT common{};
      if (::IntersectRect(&common, &shown[i].second, &shown[j].second))
        overlapping += L"\"" + quorvel::test::WindowText(shown[i].first) + L"\" " + Describe(shown[i].second) + L" and \"" +
                       quorvel::test::WindowText(shown[j].first) + L"\" " + Describe(shown[j].second) + L"; ";
    }
  return overlapping;
}

// WM_DPICHANGED as Windows sends it when the window reaches a monitor of
// another density: its rectangle lives in the window's own process.
bool SendDpiChanged(HWND form, int dpi) {
  DWORD processId = 0;
  ::GetWindowThreadProcessId(form, &processId);
  quorvel::win32::UniqueHandle process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
  if (!process) return false;
  void* remote = ::VirtualAllocEx(process.Get(), nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return false;
  RECT now{};
  ::GetWindowRect(form, &now);
  const quorvel::WindowSize size = quorvel::MainWindowSize(dpi);
  const RECT suggested{now.left, now.top, now.left + size.width, now.top + size.height};
  SIZE_T written = 0;
  DWORD_PTR ignored = 0;
  const bool sent = ::WriteProcessMemory(process.Get(), remote, &suggested, sizeof(suggested), &written) &&
                    ::SendMessageTimeoutW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                                          SMTO_ABORTIFHUNG, 10000, &ignored);
  ::VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
  return sent;
}

class FormWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_.Path().empty()) << "no roaming application data folder";
    std::string why;
    ASSERT_TRUE(quorvel_.Start(why)) << why;
  }

  HWND ApplicationWindow() const {
    for (const auto& w : quorvel_.TopWindows())
      if (w.className == quorvel::test::kApplicationClass) return w.handle;
    return nullptr;
  }

  // Hidden to the notification area: neither the window nor its taskbar
  // button shows, and the program goes on.
  bool InTray() const {
    HWND application = ApplicationWindow();
    return !::IsWindowVisible(quorvel_.Form()) && application && !::IsWindowVisible(application);
  }

  // Back from the notification area as a left click on the icon brings it.
  void ShowFromTray() {
    ::PostMessageW(quorvel_.Form(), kTrayLegacy, 0, WM_LBUTTONDOWN);
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(quorvel_.Form()) != FALSE; }))
        << "the tray's click shows the window again";
    ASSERT_FALSE(::IsIconic(quorvel_.Form()));
  }

  // The tray menu as a right click on the icon opens it.
  HWND OpenTrayMenu() {
    ::PostMessageW(quorvel_.Form(), kTrayLegacy, 0, WM_RBUTTONDOWN);
    HWND menu = nullptr;
    quorvel::test::WaitUntil([&] { return (menu = quorvel::test::FindVisibleTopWindow(quorvel_.Id(), L"#32768")) != nullptr; });
    return menu;
  }

  quorvel::test::QuorvelDataFolder data_;
  quorvel::test::QuorvelSession quorvel_;
};

TEST_F(FormWindowTest, EveryWayOfMinimisingHidesToTheTray) {
  HWND application = ApplicationWindow();
  ASSERT_NE(application, nullptr);
  struct Way {
    const char* what;
    std::function<void()> minimise;
  } ways[] = {
      {"the taskbar button", [&] { ::PostMessageW(application, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
      {"Win+M, which minimises the taskbar button's window", [&] { ::ShowWindowAsync(application, SW_MINIMIZE); }},
      {"a program minimising the window itself", [&] { ::ShowWindowAsync(quorvel_.Form(), SW_MINIMIZE); }},
      {"the window's own minimise button", [&] { ::PostMessageW(quorvel_.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    way.minimise();
    EXPECT_TRUE(quorvel::test::WaitUntil([&] { return InTray(); })) << quorvel::test::Describe(quorvel_.TopWindows());
    EXPECT_FALSE(quorvel_.Ended());
    ASSERT_NO_FATAL_FAILURE(ShowFromTray());
    EXPECT_TRUE(::IsWindowVisible(application)) << "the taskbar button comes back with the window";
  }
}

TEST_F(FormWindowTest, TrayMenuOpensWithThePictureItemWhichDoesNothing) {
  HWND menu = OpenTrayMenu();
  ASSERT_NE(menu, nullptr) << "the tray menu did not open";
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    const auto shot = ScreenShot::Of(menu);
    return shot && shot->Count(kIconTile) > 20 && shot->Count(kIconArrow) > 5;
  })) << "the menu shows the program's icon in its picture item";

  // The first item, the picture, chosen by the keyboard.
  for (WPARAM key : {VK_DOWN, VK_RETURN}) ::PostMessageW(menu, WM_KEYDOWN, key, 1);
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return quorvel::test::FindVisibleTopWindow(quorvel_.Id(), L"#32768") == nullptr; }))
      << "the menu closes";
  ASSERT_TRUE(quorvel::test::Synchronize(quorvel_.Form()));
  EXPECT_TRUE(::IsWindowVisible(quorvel_.Form())) << "nothing was hidden";
  EXPECT_EQ(quorvel::test::FindDialog(quorvel_.Id()), nullptr) << "nothing asked";
  EXPECT_FALSE(quorvel_.Ended());
}

TEST_F(FormWindowTest, AnotherDensityResizesTheWindowAndLaysOutEveryControlAgain) {
  HWND form = quorvel_.Form();
  HWND plan = quorvel_.PlanButton();
  const SIZE before = SizeOf(form);
  const RECT planBefore = RectIn(form, plan);
  ASSERT_EQ(ControlsCutOff(form), L"");

  // The bench's own density, and another one: 144 from 96, 96 from any other.
  HDC screen = ::GetDC(nullptr);
  const int startDpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  const int otherDpi = startDpi == 96 ? 144 : 96;
  ASSERT_TRUE(SendDpiChanged(form, otherDpi));
  const quorvel::WindowSize atOther = quorvel::MainWindowSize(otherDpi);
  EXPECT_EQ(SizeOf(form).cx, atOther.width);
  EXPECT_EQ(SizeOf(form).cy, atOther.height);
  const RECT planAtOther = RectIn(form, plan);
  const LONG widthBefore = planBefore.right - planBefore.left, widthOther = planAtOther.right - planAtOther.left;
  if (otherDpi > startDpi)
    EXPECT_GT(widthOther, widthBefore * 5 / 4) << "the switch grows";
  else
    EXPECT_LT(widthOther * 5 / 4, widthBefore) << "the switch shrinks";
  EXPECT_EQ(ControlsCutOff(form), L"") << "at " << otherDpi << " dpi";

  ASSERT_TRUE(SendDpiChanged(form, startDpi));
  EXPECT_EQ(SizeOf(form).cx, before.cx);
  EXPECT_EQ(SizeOf(form).cy, before.cy);
  const RECT planAgain = RectIn(form, plan);
  EXPECT_TRUE(::EqualRect(&planAgain, &planBefore)) << "back where it was: " << quorvel::test::Narrow(Describe(planAgain));
  EXPECT_EQ(ControlsCutOff(form), L"") << "back at " << startDpi << " dpi";
}

TEST_F(FormWindowTest, TheRulesPageShowsItsControlsWholeAndApartAtEveryDensity) {
  HWND form = quorvel_.Form();
  HWND tab = quorvel::test::FindDescendant(form, WC_TABCONTROLW);
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 4) << "软件设置, 回复与提醒, 接收记录, 接收规则";
  DWORD_PTR ignored = 0;
  ASSERT_TRUE(::SendMessageTimeoutW(tab, TCM_SETCURFOCUS, 3, 0, SMTO_ABORTIFHUNG, 10000, &ignored));
  HWND fill = ::GetDlgItem(form, ControlId(u"BtnRuleRunsCode"));
  ASSERT_NE(fill, nullptr);
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(fill) != FALSE; })) << "the page \"接收规则\"";
  for (const char16_t* name : {u"EdtRuleChatMode", u"LblRuleChats", u"EdtRuleChats", u"LblRuleTypes", u"EdtRuleTypes",
                               u"BtnRuleRunsCode", u"ckRuleFolders"})
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(form, ControlId(name)))) << quorvel::test::Narrow(quorvel::win32::W(name));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(form, ControlId(u"ckAutoRun")))) << "the settings page is hidden";
  EXPECT_EQ(quorvel::test::WindowText(fill), L"填入会运行代码的类型");
  EXPECT_EQ(::SendMessageW(::GetDlgItem(form, ControlId(u"ckRuleFolders")), BM_GETCHECK, 0, 0), BST_CHECKED);

  for (const int dpi : {96, 144, 96}) {
    ASSERT_TRUE(SendDpiChanged(form, dpi));
    EXPECT_EQ(ControlsCutOff(form), L"") << "at " << dpi << " dpi";
    EXPECT_EQ(ControlsOverlapping(form), L"") << "at " << dpi << " dpi";
  }
}

// The system's density as Wine reads it when a program starts: the user's
// "LogPixels" (what winecfg sets). Put back when the case ends.
class SystemDpi {
 public:
  explicit SystemDpi(DWORD dpi) {
    DWORD size = sizeof(old_);
    had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &old_, &size) == ERROR_SUCCESS;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &dpi, sizeof(dpi));
  }
  ~SystemDpi() {
    if (had_)
      ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &old_, sizeof(old_));
    else
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
  }
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;

 private:
  static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
  static constexpr wchar_t kValue[] = L"LogPixels";
  DWORD old_ = 0;
  bool had_ = false;
};

TEST(FormAtHighDensity, StartsInTheSizeForItsDensityWithEveryControlWhole) {
  SystemDpi dpi(144);
  quorvel::test::QuorvelDataFolder data;
  quorvel::test::QuorvelSession quorvel;
  std::string why;
  ASSERT_TRUE(quorvel.Start(why)) << why;
  const quorvel::WindowSize at144 = quorvel::MainWindowSize(144);
  EXPECT_EQ(SizeOf(quorvel.Form()).cx, at144.width) << "the program did not see 144 dpi";
  EXPECT_EQ(SizeOf(quorvel.Form()).cy, at144.height);
  const RECT plan = RectIn(quorvel.Form(), quorvel.PlanButton());
  EXPECT_GT(plan.right - plan.left, 96 * 5 / 4) << "laid out larger than at 96 dpi";
  EXPECT_EQ(ControlsCutOff(quorvel.Form()), L"");
  EXPECT_TRUE(quorvel.Close(why)) << why;
}

}  // namespace
}  // namespace qvform
