// Quorvel.exe on a system without an HTML engine (the bench runs Wine with
// mshtml switched off): the promotional strip stays empty without a word, no
// error box and no engine installer, and the rest of the window still works.
#include <gtest/gtest.h>

#include <algorithm>

#include "ProcessWindows.h"
// After the Windows headers that it needs.
#include <commctrl.h>
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "Win32TestSupport.h"

namespace {

// Any dialog, or any visible window other than the program's own two.
bool Intrudes(const quorvel::test::TopWindow& w) {
  if (w.className == L"#32770") return true;
  return w.visible && w.className != quorvel::test::kFormClass && w.className != quorvel::test::kApplicationClass;
}

class QuietPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(data_.Empty()); }
  void TearDown() override {
    std::string why;
    EXPECT_TRUE(run_.Close(why)) << why;
    EXPECT_TRUE(data_.Empty());
  }
  quorvel::test::QuorvelDataFolder data_;
  quorvel::test::QuorvelSession run_;
};

TEST_F(QuietPanelTest, NoEngineLeavesTheStripEmptyAndTheWindowWorking) {
  std::string why;
  ASSERT_TRUE(run_.Start(why)) << why;

  // The panel's own fallback check would come about three seconds after a
  // first page; watch a little longer than that for anything it might show.
  std::vector<quorvel::test::TopWindow> seen;
  const bool intruded = quorvel::test::WaitUntil([&] {
    seen = run_.TopWindows();
    return std::any_of(seen.begin(), seen.end(), Intrudes);
  }, 5000);
  EXPECT_FALSE(intruded) << "windows of the process:\n" << quorvel::test::Describe(seen);

  // The tab control switches pages: the record page shows the grid and hides
  // the settings, and back.
  HWND form = run_.Form();
  HWND tab = quorvel::test::FindDescendant(form, WC_TABCONTROLW);
  HWND grid = quorvel::test::FindDescendant(form, WC_LISTVIEWW);
  HWND autoRun = quorvel::test::FindDescendant(form, L"Button", L"开机自动启动");
  ASSERT_TRUE(tab && grid && autoRun);
  EXPECT_TRUE(::IsWindowVisible(autoRun));
  EXPECT_FALSE(::IsWindowVisible(grid));
  ASSERT_TRUE(::PostMessageW(tab, TCM_SETCURFOCUS, 2, 0));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return ::IsWindowVisible(grid) && !::IsWindowVisible(autoRun); }))
      << "the record page did not come up";
  ASSERT_TRUE(::PostMessageW(tab, TCM_SETCURFOCUS, 0, 0));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return !::IsWindowVisible(grid) && ::IsWindowVisible(autoRun); }))
      << "the settings page did not come back";
}

}  // namespace
