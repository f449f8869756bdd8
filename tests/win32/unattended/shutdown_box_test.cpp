// The scheduled shutdown's question on the real desktop: the system's message
// box, the countdown on its OK button ("确定" on a Chinese system, "OK" on an
// English one), and the power-off request that follows OK, caught at the shell
// seam so that the session lives on.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <regex>
#include <thread>

#include "ObservedPlatform.h"
#include "ProcessWindows.h"
#include "Win32TestSupport.h"
#include "core/unattended/ScheduledShutdown.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace {

const std::wstring kCaption = quorvel::win32::W(quorvel::kShutdownCaption);
// Waits end as soon as what they wait for has come; this long only counts as
// hung.
constexpr DWORD kHangBoundMs = 60000;

// What the system writes on a message box's OK button, read from a box of the
// test's own: "确定" on a Chinese system, "OK" on an English one.
std::wstring SystemOkCaption() {
  static const wchar_t kReference[] = L"Quorvel reference box";
  std::thread shower([] { ::MessageBoxW(nullptr, L"reference", kReference, MB_OKCANCEL); });
  std::wstring ok;
  HWND box = nullptr;
  quorvel::test::WaitUntil([&] {
    box = quorvel::test::FindDialog(::GetCurrentProcessId(), kReference);
    return box != nullptr && !(ok = quorvel::test::WindowText(::GetDlgItem(box, IDOK))).empty();
  });
  if (box != nullptr) quorvel::test::PressDialogButton(box, IDCANCEL);
  shower.join();
  return ok;
}

// The OK button's caption n seconds before the countdown presses it.
std::wstring Counting(const std::wstring& ok, int n) {
  std::wstring caption = ok;
  caption += L'(';
  caption += std::to_wstring(n);
  caption += L')';
  return caption;
}

bool ChineseSystem() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE; }

class ShutdownBoxTest : public ::testing::Test {
 protected:
  ~ShutdownBoxTest() override {
    // A box a failed case left behind is cancelled, so that its task ends.
    if (HWND box = quorvel::test::FindDialog(::GetCurrentProcessId(), kCaption.c_str()))
      quorvel::test::PressDialogButton(box, IDCANCEL);
    if (!quorvel::test::WaitUntil([&] { return seams_->threads.Running() == 0; }, 15000)) (void)seams_.release();
  }

  // CountDownToShutdown blocks until the box is answered: it runs on a worker, and
  // the test waits for the workers (task and countdown) to end.
  void StartQuestion(std::int32_t delay) {
    seams_->threads.Start([p = &seams_->platform, delay] { quorvel::CountDownToShutdown(*p, delay, 0); });
  }

  HWND WaitForBox() {
    HWND box = nullptr;
    quorvel::test::WaitUntil([&] { return (box = quorvel::test::FindDialog(::GetCurrentProcessId(), kCaption.c_str())) != nullptr; });
    return box;
  }

  bool WorkersEnd() {
    return quorvel::test::WaitUntil([&] { return seams_->threads.Running() == 0; });
  }

  std::unique_ptr<quorvel::test::ObservedPlatform> seams_ = std::make_unique<quorvel::test::ObservedPlatform>();
};

// The countdown numbers of the button's captions ("确定(3)" ... on a Chinese
// system), in the order they were seen.
std::vector<int> CountdownOf(const std::wstring& ok, const std::vector<std::wstring>& captions, std::string& others) {
  std::vector<int> numbers;
  for (const auto& caption : captions) {
    std::wsmatch match;
    if (caption.starts_with(ok + L"(") && caption.ends_with(L")") &&
        std::regex_match(caption.begin() + static_cast<std::ptrdiff_t>(ok.size()), caption.end(), match,
                         std::wregex(L"\\((\\d+)\\)")))
      numbers.push_back(std::stoi(match[1].str()));
    else if (caption != ok)
      others += " \"" + quorvel::test::Narrow(caption) + "\"";
  }
  return numbers;
}

TEST(SystemOkCaption, IsTheChineseOneOnAChineseSystem) {
  const std::wstring ok = SystemOkCaption();
  std::cout << "the system's OK caption: \"" << quorvel::test::Narrow(ok) << "\"\n";
  ASSERT_FALSE(ok.empty());
  if (ChineseSystem()) {
    EXPECT_EQ(ok, L"确定");
  }
}

TEST_F(ShutdownBoxTest, UnansweredBoxCountsDownPressesOkAndPowerOffIsRequested) {
  constexpr std::int32_t kDelay = 4;
  const std::wstring systemOk = SystemOkCaption();
  ASSERT_FALSE(systemOk.empty());
  StartQuestion(kDelay);
  HWND box = WaitForBox();
  ASSERT_NE(box, nullptr) << "no box \"定时关机提示\"; windows:\n"
                          << quorvel::test::Describe(quorvel::test::ProcessTopWindows(::GetCurrentProcessId()));
  EXPECT_EQ(quorvel::test::BoxText(box), quorvel::win32::W(quorvel::ShutdownQuestion(kDelay)));
  HWND ok = ::GetDlgItem(box, IDOK);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(::GetDlgItem(box, IDCANCEL), nullptr) << "an OK / Cancel question";

  // The captions as a user sees them, read while the box stands. A busy
  // desktop may show one too briefly to be read; what the countdown wrote is
  // checked below, at the seam.
  std::vector<std::wstring> captions;
  const bool answered = quorvel::test::WaitUntil([&] {
    if (!::IsWindow(box)) return true;
    // A box on its way out may answer no text at all.
    const std::wstring caption = quorvel::test::WindowText(ok);
    if (!caption.empty() && (captions.empty() || captions.back() != caption)) captions.push_back(caption);
    return false;
  }, kHangBoundMs);
  ASSERT_TRUE(answered) << "the countdown did not answer the box";

  std::cout << "countdown captions:";
  for (const auto& caption : captions) std::cout << " \"" << quorvel::test::Narrow(caption) << "\"";
  std::cout << "\n";
  std::string others;
  const std::vector<int> numbers = CountdownOf(systemOk, captions, others);
  EXPECT_TRUE(others.empty()) << "unexpected captions:" << others;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_LT(numbers[i], kDelay);
    EXPECT_GE(numbers[i], 0);
    if (i > 0) {
      EXPECT_LT(numbers[i], numbers[i - 1]) << "the countdown went back";
    }
  }

  ASSERT_TRUE(WorkersEnd()) << "task or countdown still running";
  // What the countdown did to the box, in order: each second's caption set on
  // the live OK button, which showed it, and only after the last one Enter
  // on the button: the box went when its countdown had run.
  const auto steps = seams_->desktop.Steps();
  ASSERT_EQ(steps.size(), static_cast<std::size_t>(kDelay) + 1);
  for (std::int32_t i = 0; i < kDelay; ++i) {
    SCOPED_TRACE("second " + std::to_string(i + 1));
    const quorvel::test::DesktopStep& step = steps[static_cast<std::size_t>(i)];
    const std::wstring expected = Counting(systemOk, kDelay - 1 - i);
    EXPECT_EQ(step.kind, quorvel::test::DesktopStep::Kind::Text);
    EXPECT_EQ(step.window, quorvel::win32::FromHwnd(ok));
    EXPECT_EQ(step.msg, static_cast<std::uint32_t>(WM_SETTEXT));
    EXPECT_EQ(quorvel::win32::W(step.text), expected);
    EXPECT_TRUE(step.delivered);
    EXPECT_EQ(quorvel::win32::W(step.shownAfter), expected) << "the button does not show what was set";
  }
  const quorvel::test::DesktopStep& enter = steps.back();
  EXPECT_EQ(enter.kind, quorvel::test::DesktopStep::Kind::Post);
  EXPECT_EQ(enter.window, quorvel::win32::FromHwnd(ok));
  EXPECT_EQ(enter.msg, static_cast<std::uint32_t>(WM_KEYDOWN));
  EXPECT_EQ(enter.wParam, static_cast<std::uintptr_t>(VK_RETURN));
  EXPECT_TRUE(enter.delivered);

  const auto notices = seams_->notices.Shown();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].answer, IDOK) << "Enter on the button answers OK";
  EXPECT_EQ(notices[0].flags, static_cast<std::uint32_t>(MB_OKCANCEL | MB_ICONWARNING));
  EXPECT_EQ(seams_->shell.Requests(), (std::vector<std::string>{"privilege", "ExitWindowsEx(9)"}));
}

TEST_F(ShutdownBoxTest, CancelEndsTheCountdownAndRequestsNothing) {
  constexpr std::int32_t kDelay = 30;
  const std::wstring systemOk = SystemOkCaption();
  StartQuestion(kDelay);
  HWND box = WaitForBox();
  ASSERT_NE(box, nullptr);
  // Cancel once the countdown is seen at work, so that its end is its own doing.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !seams_->desktop.Steps().empty(); }, kHangBoundMs));
  ASSERT_TRUE(quorvel::test::PressDialogButton(box, IDCANCEL));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return !::IsWindow(box); }));
  EXPECT_TRUE(WorkersEnd()) << "the countdown goes on after the box is gone";
  // It wrote its captions, counting down from the first, and pressed nothing.
  const auto steps = seams_->desktop.Steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_LT(steps.size(), static_cast<std::size_t>(kDelay));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].kind, quorvel::test::DesktopStep::Kind::Text) << i;
    EXPECT_EQ(quorvel::win32::W(steps[i].text), Counting(systemOk, kDelay - 1 - static_cast<int>(i))) << i;
  }
  const auto notices = seams_->notices.Shown();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].answer, IDCANCEL);
  EXPECT_TRUE(seams_->shell.Requests().empty());
}

}  // namespace
