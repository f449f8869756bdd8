// One running Quorvel.exe: a second start hands over to the first and ends.
#include <gtest/gtest.h>

#include <set>

#include "ProcessWindows.h"
#include "Win32TestSupport.h"

namespace {

constexpr wchar_t kFormClass[] = L"TQuorvelForm";

// Window creations seen by an out-of-context event hook, by process.
std::set<DWORD>* g_creators = nullptr;

void CALLBACK OnWindowCreated(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG, DWORD, DWORD) {
  if (objectId != OBJID_WINDOW || !g_creators) return;
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner) g_creators->insert(owner);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::FindWindowW(kFormClass, nullptr), nullptr) << "another Quorvel runs on this desktop";
    g_creators = &creators_;
    hook_ = ::SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnWindowCreated, 0, 0,
                              WINEVENT_OUTOFCONTEXT);
  }
  void TearDown() override {
    if (hook_) ::UnhookWinEvent(hook_);
    g_creators = nullptr;
  }

  // Starts Quorvel.exe and waits for its end; the hook sees what it creates.
  void StartSecond(quorvel::test::ChildProcess& second) {
    ASSERT_TRUE(second.Start(quorvel::test::QuorvelExe(), L""));
    bool ended = false;
    quorvel::test::WaitUntil([&] { return ended = second.WaitForExit(0); });
    ASSERT_TRUE(ended) << "a second start must end at once";
    EXPECT_EQ(second.ExitCode(), 0u);
    ASSERT_NO_FATAL_FAILURE(SeeEventsOfEndedProcesses());
  }

  // The hook hears of a window made by a process started after another one
  // ended only once it has heard of every window the ended one made: once a
  // marker process's window is seen, nothing of the ended one is on its way.
  void SeeEventsOfEndedProcesses() {
    const std::wstring log = quorvel::test::TempPath(L"event-marker") + L".log";
    quorvel::test::ChildProcess marker;
    ASSERT_TRUE(marker.Start(quorvel::test::RecorderExe(), L"\"" + log + L"\" \"" + quorvel::test::UniqueName(L"marker") + L"\""));
    EXPECT_TRUE(quorvel::test::WaitUntil([&] { return creators_.count(marker.Id()) != 0; }))
        << "the marker's window was never seen";
    marker.Terminate();
    ::DeleteFileW(log.c_str());
  }

  std::set<DWORD> creators_;
  HWINEVENTHOOK hook_ = nullptr;
};

TEST_F(SingleInstanceTest, SecondStartEndsWithoutWindowAndShowsTheFirst) {
  quorvel::test::ChildProcess first;
  ASSERT_TRUE(first.Start(quorvel::test::QuorvelExe(), L""));
  HWND form = nullptr;
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    form = ::FindWindowW(kFormClass, nullptr);
    return form && ::IsWindowVisible(form);
  }, 20000)) << "the first start shows its window";
  DWORD owner = 0;
  ::GetWindowThreadProcessId(form, &owner);
  EXPECT_EQ(owner, first.Id());

  quorvel::test::ChildProcess second;
  StartSecond(second);
  EXPECT_EQ(creators_.count(second.Id()), 0u) << "the second start created a window";
  EXPECT_EQ(::FindWindowW(kFormClass, nullptr), form);
  EXPECT_EQ(quorvel::test::CountProcessWindows(kFormClass, first.Id()), 1);

  ::ShowWindow(form, SW_HIDE);
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !::IsWindowVisible(form); }));

  quorvel::test::ChildProcess third;
  StartSecond(third);
  EXPECT_EQ(creators_.count(third.Id()), 0u) << "the third start created a window";
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(form) != FALSE; }))
      << "a later start makes the hidden window visible again";
  EXPECT_FALSE(::IsIconic(form));
}

TEST_F(SingleInstanceTest, WindowCreationsOfAProcessAreSeen) {
  // Without this, "no window created" above could mean a deaf hook.
  quorvel::test::ChildProcess first;
  ASSERT_TRUE(first.Start(quorvel::test::QuorvelExe(), L""));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return creators_.count(first.Id()) != 0; }, 20000));
}

}  // namespace
