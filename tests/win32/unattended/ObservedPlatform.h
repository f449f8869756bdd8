#pragma once
// The real Win32 platform with four seams watched: the shell records the
// shutdown request instead of ending the session, the message boxes are
// recorded (and either shown for real or answered at once), worker threads
// are counted so that a test can wait for them to end, and the texts set on
// windows and the messages posted to them are written down in order.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/Win32Platform.h"

namespace quorvel::test {

class RecordingShell final : public quorvel::IShell {
 public:
  explicit RecordingShell(quorvel::IShell& real) : real_(real) {}

  quorvel::Text GetEnvironmentVariable(const quorvel::Text& name) override { return real_.GetEnvironmentVariable(name); }
  std::optional<quorvel::Text> GetShellDesktopPath() override { return real_.GetShellDesktopPath(); }
  bool ShellOpen(const quorvel::Text& path) override { return real_.ShellOpen(path); }
  bool ShowInFolder(const quorvel::Text& file) override { return real_.ShowInFolder(file); }
  bool IsDangerousFileType(const quorvel::Text& fileName) override { return real_.IsDangerousFileType(fileName); }
  // Neither is passed on: the test session must survive its own shutdown.
  bool EnableShutdownPrivilege() override {
    Record("privilege");
    return true;
  }
  bool ExitWindowsEx(std::uint32_t flags) override {
    Record("ExitWindowsEx(" + std::to_string(flags) + ")");
    return true;
  }

  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Record(std::string request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }

  quorvel::IShell& real_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// What the program did to a window through the desktop: a text it set
// (WM_SETTEXT and the like) or a message it posted.
struct DesktopStep {
  enum class Kind { Text, Post };
  Kind kind = Kind::Text;
  quorvel::HWnd window = 0;
  std::uint32_t msg = 0;
  std::uintptr_t wParam = 0;
  quorvel::Text text;           // Text: the text sent
  bool delivered = false;  // the window answered, or took the post
  quorvel::Text shownAfter;     // Text: the window's own text right after it answered
};

class RecordingDesktop final : public quorvel::IDesktop {
 public:
  explicit RecordingDesktop(quorvel::IDesktop& real) : real_(real) {}

  quorvel::HWnd GetForegroundWindow() override { return real_.GetForegroundWindow(); }
  quorvel::HWnd GetDesktopWindow() override { return real_.GetDesktopWindow(); }
  bool SetForegroundWindow(quorvel::HWnd window) override { return real_.SetForegroundWindow(window); }
  quorvel::HWnd GetWindow(quorvel::HWnd window, std::uint32_t command) override { return real_.GetWindow(window, command); }
  quorvel::HWnd GetParent(quorvel::HWnd window) override { return real_.GetParent(window); }
  quorvel::Text GetClassName(quorvel::HWnd window, int bufferChars) override { return real_.GetClassName(window, bufferChars); }
  quorvel::Text GetWindowText(quorvel::HWnd window, int bufferChars) override { return real_.GetWindowText(window, bufferChars); }
  std::optional<quorvel::Text> GetControlText(quorvel::HWnd window, int bufferChars) override {
    return real_.GetControlText(window, bufferChars);
  }
  bool IsWindow(quorvel::HWnd window) override { return real_.IsWindow(window); }
  bool IsWindowVisible(quorvel::HWnd window) override { return real_.IsWindowVisible(window); }
  bool IsIconic(quorvel::HWnd window) override { return real_.IsIconic(window); }
  bool GetWindowRect(quorvel::HWnd window, quorvel::Rect& rect) override { return real_.GetWindowRect(window, rect); }
  bool GetRestoredWindowRect(quorvel::HWnd window, quorvel::Rect& rect) override {
    return real_.GetRestoredWindowRect(window, rect);
  }
  std::uint32_t GetWindowThreadProcessId(quorvel::HWnd window, std::uint32_t* processId) override {
    return real_.GetWindowThreadProcessId(window, processId);
  }
  int GetDlgCtrlID(quorvel::HWnd window) override { return real_.GetDlgCtrlID(window); }
  quorvel::HWnd GetDlgItem(quorvel::HWnd dialog, int controlId) override { return real_.GetDlgItem(dialog, controlId); }
  quorvel::HWnd FindWindow(const quorvel::Text* className, const quorvel::Text* title) override {
    return real_.FindWindow(className, title);
  }
  quorvel::HWnd FindWindowEx(quorvel::HWnd parent, quorvel::HWnd childAfter, const quorvel::Text* className,
                        const quorvel::Text* title) override {
    return real_.FindWindowEx(parent, childAfter, className, title);
  }
  std::vector<quorvel::HWnd> EnumChildWindows(quorvel::HWnd parent) override { return real_.EnumChildWindows(parent); }
  bool ShowWindow(quorvel::HWnd window, int command) override { return real_.ShowWindow(window, command); }
  bool SetWindowPos(quorvel::HWnd window, quorvel::HWnd insertAfter, int x, int y, int cx, int cy,
                    std::uint32_t flags) override {
    return real_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  std::optional<std::intptr_t> SendMessage(quorvel::HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                           std::intptr_t lParam) override {
    return real_.SendMessage(window, msg, wParam, lParam);
  }
  bool PostMessage(quorvel::HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
    const bool posted = real_.PostMessage(window, msg, wParam, lParam);
    Record({DesktopStep::Kind::Post, window, msg, wParam, {}, posted, {}});
    return posted;
  }
  std::optional<std::intptr_t> SendTextMessage(quorvel::HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                               const quorvel::Text& text) override {
    const auto answer = real_.SendTextMessage(window, msg, wParam, text);
    Record({DesktopStep::Kind::Text, window, msg, wParam, text, answer.has_value(), real_.GetWindowText(window, 256)});
    return answer;
  }
  int GetScreenDpi() override { return real_.GetScreenDpi(); }
  quorvel::DpiAwareness GetWindowDpiAwareness(quorvel::HWnd window) override {
    return real_.GetWindowDpiAwareness(window);
  }
  quorvel::DpiAwareness SetThreadDpiAwareness(quorvel::DpiAwareness awareness) override {
    return real_.SetThreadDpiAwareness(awareness);
  }
  int GetDpiForWindow(quorvel::HWnd window) override { return real_.GetDpiForWindow(window); }
  bool RunsWithHigherRights(quorvel::HWnd window) override { return real_.RunsWithHigherRights(window); }

  std::vector<DesktopStep> Steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  void Record(DesktopStep step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }

  quorvel::IDesktop& real_;
  mutable std::mutex mutex_;
  std::vector<DesktopStep> steps_;
};

struct NoticeShown {
  quorvel::Text text;
  quorvel::Text caption;
  std::uint32_t flags = 0;
  int answer = 0;
};

class RecordingNotices final : public quorvel::INotices {
 public:
  explicit RecordingNotices(quorvel::INotices& real) : real_(real) {}

  // With an answer set, no box is shown and that answer is given at once. Set
  // it before starting the code that asks.
  void AnswerAtOnce(std::optional<int> answer) { answer_ = answer; }

  int MessageBox(quorvel::HWnd owner, const quorvel::Text& text, const quorvel::Text& caption, std::uint32_t flags) override {
    const int answer = answer_ ? *answer_ : real_.MessageBox(owner, text, caption, flags);
    std::lock_guard lock(mutex_);
    shown_.push_back({text, caption, flags, answer});
    return answer;
  }

  std::vector<NoticeShown> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  quorvel::INotices& real_;
  std::optional<int> answer_;
  mutable std::mutex mutex_;
  std::vector<NoticeShown> shown_;
};

class CountingThreads final : public quorvel::IThreads {
 public:
  explicit CountingThreads(quorvel::IThreads& real) : real_(real) {}

  void Start(std::function<void()> body) override {
    ++running_;
    real_.Start([this, body = std::move(body)] {
      try {
        body();
      } catch (...) {
      }
      --running_;
    });
  }
  void Synchronize(const std::function<void()>& fn) override { real_.Synchronize(fn); }

  int Running() const { return running_.load(); }

 private:
  quorvel::IThreads& real_;
  std::atomic<int> running_{0};
};

// Create on the test's main thread. Workers started through it use every
// member, so a fixture that cannot see them end leaks the whole object rather
// than pull it from under them.
struct ObservedPlatform {
  quorvel::win32::Win32Platform system;
  RecordingDesktop desktop{system.AsPlatform().desktop};
  RecordingShell shell{system.AsPlatform().shell};
  RecordingNotices notices{system.AsPlatform().notices};
  CountingThreads threads{system.AsPlatform().threads};
  quorvel::Platform platform{desktop,
                        system.AsPlatform().input,
                        system.AsPlatform().clock,
                        system.AsPlatform().accessibility,
                        system.AsPlatform().processes,
                        system.AsPlatform().files,
                        system.AsPlatform().registry,
                        shell,
                        notices,
                        threads};
};

}  // namespace quorvel::test
