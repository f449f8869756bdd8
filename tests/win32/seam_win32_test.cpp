// The real implementation of the seam: handles, threads, waits, registry,
// files, processes and accessibility, each against the running system.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Win32TestSupport.h"
#include "platform/Primitives.h"
#include "platform/TextUtil.h"
#include "platform/WindowSpace.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace {

using quorvel::win32::FromHwnd;
using quorvel::win32::ToHwnd;

// Calls the platform interface and compares its answers with direct Win32 calls or with windows,
// keys and files made for the purpose. Each fixture test gets its own Win32Platform and works
// through p_, while ButtonWindow supplies a real frame and button that belong to the test's
// thread. Tests that involve messages depend on that thread dispatching them, since nothing else
// runs its queue. The last test switches the thread's DPI awareness for a moment and has to put it
// back before it measures through the interface.
class SeamWin32Test : public ::testing::Test {
 protected:
  quorvel::win32::Win32Platform system_;
  quorvel::Platform& p_ = system_.AsPlatform();
};

// A window of this thread with one push button, as a source of real windows
// and of a real accessible tree.
class ButtonWindow {
 public:
  explicit ButtonWindow(const wchar_t* buttonText) {
    frame = ::CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    button = ::CreateWindowExW(0, L"BUTTON", buttonText, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 120, 30,
                                frame, nullptr, nullptr, nullptr);
  }
  // Destroying the frame destroys the button with it. DestroyWindow works only on the thread that
  // created the window, so the object must die where it was made.
  ~ButtonWindow() { ::DestroyWindow(frame); }
  HWND frame = nullptr;
  HWND button = nullptr;
};

TEST_F(SeamWin32Test, WindowHandlesSurviveTheRoundTripThroughThirtyTwoBits) {
  ButtonWindow w(L"ok");
  const quorvel::HWnd frame = FromHwnd(w.frame);
  EXPECT_EQ(ToHwnd(frame), w.frame);
  EXPECT_TRUE(p_.desktop.IsWindow(frame));
  // Special handles with the sign bit set come back sign-extended.
  EXPECT_EQ(ToHwnd(0xFFFFFFFEu), HWND_NOTOPMOST);
  // The window was created as BUTTON; class lookup ignores case, and the name comes back as the
  // system registered it.
  EXPECT_EQ(p_.desktop.GetClassName(FromHwnd(w.button)), u"Button");
  EXPECT_EQ(p_.desktop.GetParent(FromHwnd(w.button)), frame);
  const auto children = p_.desktop.EnumChildWindows(frame);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], FromHwnd(w.button));
}

TEST_F(SeamWin32Test, AMinimisedWindowKeepsItsRestoredSizeAndIsShownAgainWithoutTheForeground) {
  ButtonWindow w(L"ok");
  const quorvel::HWnd frame = FromHwnd(w.frame);
  ::ShowWindow(w.frame, SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(p_.desktop.IsIconic(frame));
  // Two rectangles are compared: what the window occupies now, and what it will occupy once
  // restored. Only the second still has the 300 by 200 it was created with.
  quorvel::Rect measured, restored;
  ASSERT_TRUE(p_.desktop.GetWindowRect(frame, measured));
  ASSERT_TRUE(p_.desktop.GetRestoredWindowRect(frame, restored));
  EXPECT_LT(measured.Width(), 300) << "minimised, only the caption bar is measured";
  EXPECT_EQ(restored.Width(), 300);
  EXPECT_EQ(restored.Height(), 200);

  // Remembered before the restore, because SW_SHOWNOACTIVATE must bring the window back without
  // moving the foreground to it.
  const HWND front = ::GetForegroundWindow();
  p_.desktop.ShowWindow(frame, SW_SHOWNOACTIVATE);
  EXPECT_FALSE(p_.desktop.IsIconic(frame));
  ASSERT_TRUE(p_.desktop.GetWindowRect(frame, measured));
  EXPECT_EQ(measured.Width(), 300);
  EXPECT_EQ(::GetForegroundWindow(), front);
  p_.desktop.ShowWindow(frame, SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(p_.desktop.IsIconic(frame));
}

TEST_F(SeamWin32Test, ThePowerRequestIsGrantedAndEndsWithItsObject) {
  auto request = p_.power.RequestSystemAwake(u"Quorvel 正在自动接收QQ文件");
  ASSERT_NE(request, nullptr);
  // Dropping the object is what ends the request; there is no separate call for it.
  request.reset();
  // A second one after the first ended is granted as well.
  EXPECT_NE(p_.power.RequestSystemAwake(u"again"), nullptr);
}

TEST_F(SeamWin32Test, WindowTextIsCutToTheBuffer) {
  ButtonWindow w(L"另存为文件");
  const quorvel::HWnd button = FromHwnd(w.button);
  EXPECT_EQ(p_.desktop.GetWindowText(button), u"另存为文件");
  // The limit counts the terminator, as a Win32 buffer size does: 4 leaves room for three
  // characters, 3 for two, and 0 gives an empty text.
  EXPECT_EQ(p_.desktop.GetWindowText(button, 4), u"另存为");
  EXPECT_EQ(p_.desktop.GetControlText(button, 3), u"另存");
  EXPECT_EQ(p_.desktop.GetWindowText(button, 0), u"");
}

TEST_F(SeamWin32Test, SynchronizeRunsOnTheMainThreadAndReturnsItsError) {
  const DWORD mainThread = ::GetCurrentThreadId();
  // Atomic because the worker and the main thread both touch them.
  std::atomic<DWORD> ranOn{0};
  std::atomic<bool> caught{false};
  std::atomic<bool> finished{false};
  // The worker makes two calls that must run on the main thread. The first records which thread
  // ran it; the second throws there, and the exception has to surface in the worker, where the
  // catch is.
  p_.threads.Start([&] {
    p_.threads.Synchronize([&] { ranOn = ::GetCurrentThreadId(); });
    try {
      p_.threads.Synchronize([] { throw std::runtime_error("handler failed"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    // Set last, so once the main thread sees it, ranOn and caught have their final values.
    finished = true;
  });
  // The main thread has to dispatch for the worker's calls to run.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    quorvel::DelayWithMessages(p_, 10);
    return finished.load();
  }));
  EXPECT_EQ(ranOn.load(), mainThread);
  EXPECT_TRUE(caught.load());

  // Nothing dispatches messages between this call and the check, so a call that was merely queued
  // would leave the flag false.
  bool ranAtOnce = false;
  p_.threads.Synchronize([&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce) << "on the main thread itself the call runs at once";
}

TEST_F(SeamWin32Test, MessageWaitWakesForAMessageAndTimesOutWithoutOne) {
  // Relies on an empty queue: a message left over from earlier would wake the wait and fail this
  // check.
  EXPECT_EQ(p_.clock.MsgWait(1), WAIT_TIMEOUT);
  ::PostThreadMessageW(::GetCurrentThreadId(), WM_USER + 7, 0, 0);
  // The message is already posted, so the wait should return at once; 10000 is just the upper
  // bound if it does not.
  EXPECT_NE(p_.clock.MsgWait(10000), WAIT_TIMEOUT);
  p_.clock.ProcessMessages();
  MSG msg;
  // The filter admits this one message number, so other traffic in the queue cannot affect the
  // result. PM_NOREMOVE makes it a mere look.
  EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_USER + 7, WM_USER + 7, PM_NOREMOVE)) << "dispatched";
}

TEST_F(SeamWin32Test, ProcessMessagesLeavesTheQuitRequestForTheOuterLoop) {
  ::PostQuitMessage(3);
  p_.clock.ProcessMessages();
  MSG msg;
  // PM_REMOVE takes the quit request out of the queue, so it does not reach a later test that
  // pumps messages on this thread. The exit code given to PostQuitMessage arrives in wParam.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(SeamWin32Test, RegistryValuesKeepTheirTypes) {
  // A key of this process's own: suites may run side by side on one desktop.
  quorvel::Text path = u"\\Software\\QuorvelTests\\";
  path += quorvel::win32::FromW(quorvel::test::UniqueName(L"seam").c_str());
  {
    // This scope closes the key after writing, and the values are read back through a newly opened
    // one.
    auto key = p_.registry.OpenKey(quorvel::RegRoot::CurrentUser, path, true, true);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->WriteDword(u"HideFileExt", 1));
    EXPECT_TRUE(key->WriteString(u"Desktop", u"C:\\用户\\桌面"));
  }
  // With the third argument false a missing key is not created; the result is null.
  EXPECT_EQ(p_.registry.OpenKey(quorvel::RegRoot::CurrentUser, path + u"\\missing", false, false), nullptr);
  auto key = p_.registry.OpenKey(quorvel::RegRoot::CurrentUser, path, false, true);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadDword(u"HideFileExt"), 1u);
  EXPECT_EQ(key->ReadString(u"Desktop"), quorvel::Text(u"C:\\用户\\桌面"));
  // Reading a value as the wrong type gives no value instead of a conversion, so a caller can tell
  // it from a real 0 or an empty string.
  EXPECT_EQ(key->ReadDword(u"Desktop"), std::nullopt) << "a string is no DWORD";
  EXPECT_EQ(key->ReadString(u"HideFileExt"), std::nullopt) << "a DWORD is no string";
  EXPECT_TRUE(key->ValueExists(u"Desktop"));
  EXPECT_TRUE(key->DeleteValue(u"Desktop"));
  EXPECT_FALSE(key->ValueExists(u"Desktop"));
  // The key is closed before its tree is deleted below.
  key.reset();
  // The path begins with a backslash, which RegDeleteTreeW does not take in a subkey name; + 1
  // steps over it.
  std::wstring wide(quorvel::win32::W(path) + 1);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, wide.c_str());
}

TEST_F(SeamWin32Test, FilesAreReplacedWholeAndFoldersCreatedAtEveryLevel) {
  const quorvel::Text root = quorvel::win32::FromW(quorvel::test::TempPath(L"qv-files").c_str());
  // The trailing backslash lets file names be appended directly, and it must not trouble
  // ForceDirectories or DirectoryExists.
  const quorvel::Text folder = root + u"\\接收\\2015-07-23\\";
  ASSERT_TRUE(p_.files.ForceDirectories(folder));
  EXPECT_TRUE(p_.files.DirectoryExists(folder));
  const quorvel::Text file = folder + u"Setting.ini";
  ASSERT_TRUE(p_.files.WriteFileAtomic(file, "first"));
  // The second write goes over an existing file, so this covers replacement as well as creation.
  ASSERT_TRUE(p_.files.WriteFileAtomic(file, "[SETTING]\r\n"));
  EXPECT_EQ(p_.files.ReadFile(file), std::optional<std::string>("[SETTING]\r\n"));
  EXPECT_TRUE(p_.files.FileExists(file));
  // A folder does not count as a file, although its path exists.
  EXPECT_FALSE(p_.files.FileExists(folder));
  ASSERT_TRUE(p_.files.GetFileInfo(file).has_value());
  // Nine characters of [SETTING] plus CR and LF make 11 bytes, so the line ending was not
  // translated.
  EXPECT_EQ(p_.files.GetFileInfo(file)->size, 11u);
  EXPECT_EQ(p_.files.ListDirectory(folder), std::vector<quorvel::Text>{u"Setting.ini"}) << "no temporary file is left";
  // The file has to go first: RemoveDirectoryW removes empty folders only, which is also why the
  // calls below run from the innermost folder outwards.
  EXPECT_TRUE(p_.files.DeleteFile(file));
  EXPECT_EQ(p_.files.ReadFile(file), std::nullopt);
  ::RemoveDirectoryW(quorvel::win32::W(root + u"\\接收\\2015-07-23"));
  ::RemoveDirectoryW(quorvel::win32::W(root + u"\\接收"));
  ::RemoveDirectoryW(quorvel::win32::W(root));
}

TEST_F(SeamWin32Test, OwnProcessIsFoundByImageAndInTheSnapshot) {
  const std::uint32_t self = p_.processes.GetCurrentProcessId();
  const quorvel::Text own = p_.processes.GetOwnExecutablePath();
  // Tied to the name of the test executable; renaming that program means changing it here and in
  // the snapshot check below.
  EXPECT_EQ(quorvel::ExtractFileName(own), u"quorvel_win32_tests.exe");
  const auto image = p_.processes.GetProcessImagePath(self);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(quorvel::SameTextIgnoreCase(*image, own));
  EXPECT_EQ(p_.processes.GetProcessImagePath(self, 4), std::optional<quorvel::Text>(own.substr(0, 3)));
  const auto snapshot = p_.processes.SnapshotProcesses();
  ASSERT_TRUE(snapshot.has_value());
  bool found = false;
  for (const auto& entry : *snapshot) {
    // The entry is picked by process id, so another process with the same executable name cannot
    // satisfy the check.
    if (entry.processId == self) found = quorvel::SameTextIgnoreCase(entry.exeFile, u"quorvel_win32_tests.exe");
  }
  EXPECT_TRUE(found);
}

TEST_F(SeamWin32Test, AccessibleTreeOfAWindowIsReadThroughTheSeam) {
  ButtonWindow w(L"另存为");
  // Declared before the accessible objects, so they are released first and the apartment is left
  // after them; locals are destroyed in reverse order.
  auto apartment = p_.accessibility.JoinMultithreadedApartment();
  ASSERT_TRUE(apartment->Joined());
  std::shared_ptr<quorvel::IAccessible> frame;
  ASSERT_EQ(p_.accessibility.AccessibleObjectFromWindow(FromHwnd(w.frame), OBJID_CLIENT, frame), quorvel::kS_OK);
  ASSERT_NE(frame, nullptr);
  std::int32_t count = 0;
  ASSERT_EQ(frame->get_accChildCount(count), quorvel::kS_OK);
  // The button is the frame's one child, so the count and the list below must both give 1.
  ASSERT_EQ(count, 1);
  std::vector<quorvel::Variant> children;
  ASSERT_EQ(p_.accessibility.AccessibleChildren(*frame, 0, count, children), quorvel::kS_OK);
  ASSERT_EQ(children.size(), 1u);
  // A child window comes as an object of its own, not as a number.
  ASSERT_EQ(children[0].type, quorvel::Variant::Type::Dispatch);
  ASSERT_NE(children[0].object, nullptr);
  EXPECT_NE(children[0].object->QueryAccessible(), nullptr);

  std::shared_ptr<quorvel::IAccessible> button;
  ASSERT_EQ(p_.accessibility.AccessibleObjectFromWindow(FromHwnd(w.button), OBJID_CLIENT, button), quorvel::kS_OK);
  std::optional<quorvel::Text> name;
  // CHILDID_SELF asks about the object itself and not one of its children; the role and location
  // calls below do the same.
  EXPECT_EQ(button->get_accName(quorvel::Variant::I4(CHILDID_SELF), name), quorvel::kS_OK);
  EXPECT_EQ(name, quorvel::Text(u"另存为"));
  quorvel::Variant role;
  EXPECT_EQ(button->get_accRole(quorvel::Variant::I4(CHILDID_SELF), role), quorvel::kS_OK);
  EXPECT_EQ(role.type, quorvel::Variant::Type::I4);
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(button->accLocation(left, top, width, height, quorvel::Variant::I4(CHILDID_SELF)), quorvel::kS_OK);
  // Width and height match the size given to CreateWindowExW; the position is left unchecked, as
  // it depends on where the frame's client area lies on the screen.
  EXPECT_EQ(width, 120);
  EXPECT_EQ(height, 30);
}

TEST_F(SeamWin32Test, RoleAndStateTextsComeFromTheAnsiCodePage) {
  const struct {
    std::uint32_t value;
    bool role;
  } cases[] = {{ROLE_SYSTEM_PUSHBUTTON, true}, {ROLE_SYSTEM_LISTITEM, true}, {0x1, false}};
  for (const auto& c : cases) {
    wchar_t wide[256] = {};
    // The expected text comes from the system's wide call at run time, so the test holds in
    // whatever language the system answers.
    const UINT length = c.role ? ::GetRoleTextW(c.value, wide, 256) : ::GetStateTextW(c.value, wide, 256);
    const quorvel::Text text = c.role ? p_.accessibility.GetRoleText(c.value) : p_.accessibility.GetStateText(c.value);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, quorvel::win32::FromW(wide, length));
  }
}

TEST_F(SeamWin32Test, ScreenDensityIsTheScreensHorizontalPixelsPerInch) {
  // A null window gives the device context of the whole screen.
  HDC screen = ::GetDC(nullptr);
  const int expected = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(quorvel::GetScreenDpi(p_), expected);
  EXPECT_GT(expected, 0);
}

}  // namespace

namespace {

// A top-level window made while the thread had an awareness takes it for good.
struct AwareWindow {
  const char* label;
  HANDLE context;  // a DPI_AWARENESS_CONTEXT value
};

using SetThreadContextFn = HANDLE(WINAPI*)(HANDLE);

// Looked up at run time because older systems lack the function; null then makes the test skip
// instead of keeping the program from loading.
SetThreadContextFn SetThreadContext() {
  return reinterpret_cast<SetThreadContextFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
}

// The seam measures a window in the space the window's own thread sees,
// whatever its awareness and the display's scale; what the system (or Wine)
// answers in each space is printed, for a bench at another scale to show.
TEST_F(SeamWin32Test, AWindowIsMeasuredInTheSpaceItsOwnThreadSees) {
  const SetThreadContextFn setContext = SetThreadContext();
  if (!setContext) GTEST_SKIP() << "this system has no per-thread awareness of the display's scale";
  const std::vector<AwareWindow> windows = {
      {"unaware", reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1))},
      {"system aware", reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2))},
      {"per-monitor", reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3))},
  };
  std::printf("screen DPI %d\n", p_.desktop.GetScreenDpi());
  for (const AwareWindow& w : windows) {
    SCOPED_TRACE(w.label);
    // The call returns the previous context, kept for the way back; null means the switch was
    // refused.
    const HANDLE before = setContext(w.context);
    ASSERT_NE(before, nullptr);
    const HWND frame = ::CreateWindowExW(0, L"STATIC", L"scaled", WS_POPUP | WS_VISIBLE, 50, 60, 400, 300, nullptr,
                                         nullptr, nullptr, nullptr);
    // Read while the thread still has the window's awareness, so this is the rectangle as the
    // window's own side sees it.
    RECT own{};
    ::GetWindowRect(frame, &own);
    // Restored before the next ASSERT, which would leave the function and otherwise carry the
    // changed awareness into later tests.
    setContext(before);
    ASSERT_NE(frame, nullptr);
    const quorvel::HWnd window = FromHwnd(frame);

    // Printed for comparison and not asserted, since it varies with the display's scale: at 150 %
    // an unaware window 400 wide is 600 wide to a per-monitor caller.
    quorvel::Rect physical;
    {
      // As the program's own threads read it, per-monitor aware.
      const quorvel::ThreadDpiAwarenessScope perMonitor(p_.desktop, quorvel::DpiAwareness::PerMonitor);
      ASSERT_TRUE(p_.desktop.GetWindowRect(window, physical));
    }
    const auto space = quorvel::MeasureWindowSpace(p_, window);
    ASSERT_TRUE(space.has_value());
    // Compared with the rectangle read under the window's awareness, not with physical; at 100 %
    // the two can coincide, and the check then tells little.
    EXPECT_EQ(space->rect, (quorvel::Rect{own.left, own.top, own.right, own.bottom}));
    std::printf("%s: own %ldx%ld at %ld,%ld, DPI %d; per-monitor caller sees %dx%d at %d,%d\n", w.label,
                own.right - own.left, own.bottom - own.top, own.left, own.top, p_.desktop.GetDpiForWindow(window), physical.Width(),
                physical.Height(), physical.left, physical.top);
    ::DestroyWindow(frame);
  }
}

}  // namespace
