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

namespace qvtest {

class RecordingShell final : public qv::IShell {
 public:
  explicit RecordingShell(qv::IShell& real) : real_(real) {}

  qv::Text GetEnvironmentVariable(const qv::Text& name) override { return real_.GetEnvironmentVariable(name); }
  std::optional<qv::Text> GetShellDesktopPath() override { return real_.GetShellDesktopPath(); }
  bool ShellOpen(const qv::Text& path) override { return real_.ShellOpen(path); }
  bool ShowInFolder(const qv::Text& file) override { return real_.ShowInFolder(file); }
  bool IsDangerousFileType(const qv::Text& fileName) override { return real_.IsDangerousFileType(fileName); }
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

  qv::IShell& real_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// What the program did to a window through the desktop: a text it set
// (WM_SETTEXT and the like) or a message it posted.
struct DesktopStep {
  enum class Kind { Text, Post };
  Kind kind = Kind::Text;
  qv::HWnd window = 0;
  std::uint32_t msg = 0;
  std::uintptr_t wParam = 0;
  qv::Text text;           // Text: the text sent
  bool delivered = false;  // the window answered, or took the post
  qv::Text shownAfter;     // Text: the window's own text right after it answered
};

class RecordingDesktop final : public qv::IDesktop {
 public:
  explicit RecordingDesktop(qv::IDesktop& real) : real_(real) {}

  qv::HWnd GetForegroundWindow() override { return real_.GetForegroundWindow(); }
  qv::HWnd GetDesktopWindow() override { return real_.GetDesktopWindow(); }
  bool SetForegroundWindow(qv::HWnd window) override { return real_.SetForegroundWindow(window); }
  qv::HWnd GetWindow(qv::HWnd window, std::uint32_t command) override { return real_.GetWindow(window, command); }
  qv::HWnd GetParent(qv::HWnd window) override { return real_.GetParent(window); }
  qv::Text GetClassName(qv::HWnd window, int bufferChars) override { return real_.GetClassName(window, bufferChars); }
  qv::Text GetWindowText(qv::HWnd window, int bufferChars) override { return real_.GetWindowText(window, bufferChars); }
  std::optional<qv::Text> GetControlText(qv::HWnd window, int bufferChars) override {
    return real_.GetControlText(window, bufferChars);
  }
  bool IsWindow(qv::HWnd window) override { return real_.IsWindow(window); }
  bool IsWindowVisible(qv::HWnd window) override { return real_.IsWindowVisible(window); }
  bool IsIconic(qv::HWnd window) override { return real_.IsIconic(window); }
  bool GetWindowRect(qv::HWnd window, qv::Rect& rect) override { return real_.GetWindowRect(window, rect); }
  bool GetRestoredWindowRect(qv::HWnd window, qv::Rect& rect) override {
    return real_.GetRestoredWindowRect(window, rect);
  }
  std::uint32_t GetWindowThreadProcessId(qv::HWnd window, std::uint32_t* processId) override {
    return real_.GetWindowThreadProcessId(window, processId);
  }
  int GetDlgCtrlID(qv::HWnd window) override { return real_.GetDlgCtrlID(window); }
  qv::HWnd GetDlgItem(qv::HWnd dialog, int controlId) override { return real_.GetDlgItem(dialog, controlId); }
  qv::HWnd FindWindow(const qv::Text* className, const qv::Text* title) override {
    return real_.FindWindow(className, title);
  }
  qv::HWnd FindWindowEx(qv::HWnd parent, qv::HWnd childAfter, const qv::Text* className,
                        const qv::Text* title) override {
    return real_.FindWindowEx(parent, childAfter, className, title);
  }
  std::vector<qv::HWnd> EnumChildWindows(qv::HWnd parent) override { return real_.EnumChildWindows(parent); }
  bool ShowWindow(qv::HWnd window, int command) override { return real_.ShowWindow(window, command); }
  bool SetWindowPos(qv::HWnd window, qv::HWnd insertAfter, int x, int y, int cx, int cy,
                    std::uint32_t flags) override {
    return real_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  std::optional<std::intptr_t> SendMessage(qv::HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                           std::intptr_t lParam) override {
    return real_.SendMessage(window, msg, wParam, lParam);
  }
  bool PostMessage(qv::HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
    const bool posted = real_.PostMessage(window, msg, wParam, lParam);
    Record({DesktopStep::Kind::Post, window, msg, wParam, {}, posted, {}});
    return posted;
  }
  std::optional<std::intptr_t> SendTextMessage(qv::HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                               const qv::Text& text) override {
    const auto answer = real_.SendTextMessage(window, msg, wParam, text);
    Record({DesktopStep::Kind::Text, window, msg, wParam, text, answer.has_value(), real_.GetWindowText(window, 256)});
    return answer;
  }
  int GetScreenDpi() override { return real_.GetScreenDpi(); }

  std::vector<DesktopStep> Steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  void Record(DesktopStep step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }

  qv::IDesktop& real_;
  mutable std::mutex mutex_;
  std::vector<DesktopStep> steps_;
};

struct NoticeShown {
  qv::Text text;
  qv::Text caption;
  std::uint32_t flags = 0;
  int answer = 0;
};

class RecordingNotices final : public qv::INotices {
 public:
  explicit RecordingNotices(qv::INotices& real) : real_(real) {}

  // With an answer set, no box is shown and that answer is given at once. Set
  // it before starting the code that asks.
  void AnswerAtOnce(std::optional<int> answer) { answer_ = answer; }

  int MessageBox(qv::HWnd owner, const qv::Text& text, const qv::Text& caption, std::uint32_t flags) override {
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
  qv::INotices& real_;
  std::optional<int> answer_;
  mutable std::mutex mutex_;
  std::vector<NoticeShown> shown_;
};

class CountingThreads final : public qv::IThreads {
 public:
  explicit CountingThreads(qv::IThreads& real) : real_(real) {}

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
  qv::IThreads& real_;
  std::atomic<int> running_{0};
};

// Create on the test's main thread. Workers started through it use every
// member, so a fixture that cannot see them end leaks the whole object rather
// than pull it from under them.
struct ObservedPlatform {
  qv::win32::Win32Platform system;
  RecordingDesktop desktop{system.platform().desktop};
  RecordingShell shell{system.platform().shell};
  RecordingNotices notices{system.platform().notices};
  CountingThreads threads{system.platform().threads};
  qv::Platform platform{desktop,
                        system.platform().input,
                        system.platform().clock,
                        system.platform().accessibility,
                        system.platform().processes,
                        system.platform().files,
                        system.platform().registry,
                        shell,
                        notices,
                        threads};
};

}  // namespace qvtest
