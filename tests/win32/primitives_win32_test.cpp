// The window and input primitives over the real system, against a window of
// another process that writes down every message it receives.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Win32TestSupport.h"
#include "platform/Primitives.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinHandle.h"

namespace {

struct Received {
  unsigned long tick = 0;
  unsigned msg = 0;
  unsigned long long wParam = 0;
  unsigned long long lParam = 0;
  bool shift = false;
  bool alt = false;
};

class RecorderWindow {
 public:
  bool Start() {
    log_ = quorvel::test::TempPath(L"qv-recorder") + L".log";
    title_ = quorvel::test::UniqueName(L"recorder");
    if (!process_.Start(quorvel::test::RecorderExe(), L"\"" + log_ + L"\" \"" + title_ + L"\"")) return false;
    // keybd_event goes to the focus window, so the recorder must hold it.
    return quorvel::test::WaitUntil([&] {
      window_ = ::FindWindowW(L"QvMsgRecorder", title_.c_str());
      return window_ && ::GetForegroundWindow() == window_;
    });
  }

  // Wine brings the thread's modifier state in line with the X server's
  // keymap shortly after the window gets the focus, which lets go of keys
  // pressed just before. Ready once a probe chord (Shift+F24, which no test
  // looks at) arrives with its modifier down.
  bool SettleInput(quorvel::Platform& p) {
    return quorvel::test::WaitUntil([&] {
      quorvel::SendKeyCombo(p, Handle(), VK_SHIFT, VK_F24);
      for (const auto& m : Messages()) {
        if (m.msg == WM_KEYDOWN && m.wParam == VK_F24 && m.shift) return true;
      }
      return false;
    });
  }
  ~RecorderWindow() {
    if (window_ && !hung_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
    if (hung_ || !process_.WaitForExit(5000)) process_.Terminate();
    ::DeleteFileW(log_.c_str());
  }

  // From the next message on, the window never answers again.
  void StopAnswering() {
    hung_ = true;
    ::PostMessageW(window_, WM_APP + 0x51, 0, 0);
  }

  quorvel::HWnd Handle() const { return quorvel::win32::FromHwnd(window_); }

  // Complete lines only: the recorder may be writing the next one.
  std::vector<Received> Messages() const {
    std::vector<Received> out;
    HANDLE file = ::CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
    ::CloseHandle(file);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      Received r;
      int shift = 0, alt = 0;
      if (std::sscanf(text.substr(start, end - start).c_str(), "%lu %x %llx %llx %d %d", &r.tick, &r.msg, &r.wParam,
                      &r.lParam, &shift, &alt) == 6) {
        r.shift = shift != 0;
        r.alt = alt != 0;
        out.push_back(r);
      }
    }
    return out;
  }

  std::string Describe() const {
    std::string text;
    char line[96];
    for (const auto& r : Messages()) {
      std::snprintf(line, sizeof(line), "\n%lu %04x %llx %llx shift=%d alt=%d", r.tick, r.msg, r.wParam, r.lParam,
                    r.shift ? 1 : 0, r.alt ? 1 : 0);
      text += line;
    }
    return text;
  }

  std::vector<Received> MessagesOf(std::initializer_list<unsigned> kinds) const {
    std::vector<Received> out;
    for (const auto& r : Messages()) {
      for (unsigned kind : kinds) {
        if (r.msg == kind) out.push_back(r);
      }
    }
    return out;
  }

 private:
  quorvel::test::ChildProcess process_;
  std::wstring log_;
  std::wstring title_;
  HWND window_ = nullptr;
  bool hung_ = false;
};

class PrimitivesWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recorder_.Start()) << "the recorder window did not come up in front";
    ASSERT_TRUE(recorder_.SettleInput(p_)) << "the recorder never saw a modifier held";
  }

  quorvel::win32::Win32Platform system_;
  quorvel::Platform& p_ = system_.AsPlatform();
  RecorderWindow recorder_;
};

struct ClickCase {
  bool left;
  unsigned down;
  unsigned up;
};

TEST_F(PrimitivesWin32Test, PostedClickArrivesAtItsPointWithoutFlags) {
  const ClickCase cases[] = {{true, WM_LBUTTONDOWN, WM_LBUTTONUP},
                             {false, WM_RBUTTONDOWN, WM_RBUTTONUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left ? "left" : "right");
    quorvel::PostMouseClick(p_, recorder_.Handle(), 10, 300, c.left);
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !recorder_.MessagesOf({c.up}).empty(); }));
    const auto clicks = recorder_.MessagesOf({c.down, c.up});
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].msg, c.down);
    EXPECT_EQ(clicks[1].msg, c.up);
    for (const auto& m : clicks) {
      EXPECT_EQ(m.lParam, 0x012C000Au);
      EXPECT_EQ(m.wParam, 0u);
    }
  }
}

TEST_F(PrimitivesWin32Test, TextArrivesAsImeCharactersWithShiftHeldForTheLineBreak) {
  const quorvel::Text text = u"a文件\r\n接收";
  quorvel::SendTextToWindow(p_, recorder_.Handle(), text);

  // Sent messages: handled, and so written down, before the call returned.
  const auto received = recorder_.MessagesOf({WM_IME_CHAR, WM_KEYDOWN});
  std::u16string typed;
  std::vector<Received> enters;
  for (const auto& m : received) {
    if (m.msg == WM_IME_CHAR) typed.push_back(static_cast<char16_t>(m.wParam));
    if (m.msg == WM_KEYDOWN && m.wParam == VK_RETURN) enters.push_back(m);
  }
  EXPECT_EQ(typed, u"a文件接收");
  ASSERT_EQ(enters.size(), 1u);
  EXPECT_TRUE(enters[0].shift) << "Shift must be down while the client handles the Enter";
  const unsigned long long scan = ::MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
  EXPECT_EQ(enters[0].lParam, (scan << 16) | 1u);
  for (const auto& m : received) {
    if (m.msg == WM_IME_CHAR) {
      EXPECT_EQ(m.lParam, 0u);
    }
  }
}

TEST_F(PrimitivesWin32Test, KeyComboArrivesWithTheModifierDown) {
  quorvel::SendKeyCombo(p_, recorder_.Handle(), VK_MENU, 'S');

  const auto keys = recorder_.MessagesOf({WM_KEYDOWN, WM_KEYUP});
  std::vector<Received> s;
  for (const auto& m : keys) {
    if (m.wParam == 'S') s.push_back(m);
  }
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].msg, WM_KEYDOWN);
  EXPECT_EQ(s[1].msg, WM_KEYUP);
  const unsigned long long scan = ::MapVirtualKeyW('S', MAPVK_VK_TO_VSC);
  for (const auto& m : s) {
    EXPECT_TRUE(m.alt) << "Alt must be down while S arrives" << recorder_.Describe();
    EXPECT_EQ(m.lParam, (scan << 16) | 1u);
  }
  // Alt is let go again afterwards.
  EXPECT_TRUE(quorvel::test::WaitUntil([] { return (::GetAsyncKeyState(VK_MENU) & 0x8000) == 0; }));
}

// A client window that stops answering: each kind of send gives up after its
// time limit and says so, typing stops, and the same sends to a window that
// answers still go through.
TEST_F(PrimitivesWin32Test, SendsToAWindowThatStopsAnsweringGiveUpAndSaySo) {
  const quorvel::HWnd window = recorder_.Handle();
  ASSERT_TRUE(p_.desktop.SendMessage(window, WM_NULL, 0, 0).has_value());
  ASSERT_TRUE(p_.desktop.GetControlText(window, 64).has_value());
  recorder_.StopAnswering();
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !recorder_.MessagesOf({WM_APP + 0x51}).empty(); }));

  struct Outcome {
    std::atomic<bool> done{false};
    bool message = true, text = true, control = true, typed = true;
  };
  auto outcome = std::make_shared<Outcome>();
  // Detached, so that a send that never came back fails the test instead of
  // holding it; it shares only what it owns.
  std::thread([outcome, window, &system = system_] {
    quorvel::Platform& p = system.AsPlatform();
    outcome->message = p.desktop.SendMessage(window, WM_NULL, 0, 0).has_value();
    outcome->text = p.desktop.SendTextMessage(window, WM_SETTEXT, 0, u"x").has_value();
    outcome->control = p.desktop.GetControlText(window, 64).has_value();
    outcome->typed = quorvel::SendTextToWindow(p, window, u"abc");
    outcome->done = true;
  }).detach();
  // Each send waits at most its limit, four of them some 8 s in all; this
  // bound only tells a send that never comes back.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return outcome->done.load(); }, 30 * quorvel::kSendTimeoutMs))
      << "a send to a window that stopped answering did not come back";
  EXPECT_FALSE(outcome->message);
  EXPECT_FALSE(outcome->text);
  EXPECT_FALSE(outcome->control);
  EXPECT_FALSE(outcome->typed);
  EXPECT_TRUE(quorvel::test::WaitUntil([] { return (::GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0; }));
}

}  // namespace
