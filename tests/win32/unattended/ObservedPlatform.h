#pragma once
// The real Win32 platform with three seams watched: the shell records the
// shutdown request instead of ending the session, the message boxes are
// recorded (and either shown for real or answered at once), and worker threads
// are counted so that a test can wait for them to end.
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
  RecordingShell shell{system.platform().shell};
  RecordingNotices notices{system.platform().notices};
  CountingThreads threads{system.platform().threads};
  qv::Platform platform{system.platform().desktop, system.platform().input,    system.platform().clock,
                        system.platform().accessibility, system.platform().processes, system.platform().files,
                        system.platform().registry, shell, notices, threads};
};

}  // namespace qvtest
