#pragma once
// The threads the client's dialogs run on. A modal dialog blocks its thread,
// and the client's windows and accessibility must go on answering meanwhile,
// so a dialog never runs on a window's thread. The dialog threads are kept
// and used again, as a real client keeps its few UI threads: under Wine every
// new apartment that hands out an object (the save dialog's drop target)
// leaves a pipe behind that the process's RPC server waits on for good, and
// past 63 of them that wait fails and the client stops answering any call
// from another process (a burst run hung at its 63rd save dialog, every time).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace fakeqq {

class DialogThreads {
 public:
  static DialogThreads& Get();

  // Runs job on an idle dialog thread, or on a new one when none is idle.
  void Run(std::function<void()> job);

 private:
  DialogThreads() = default;
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
};

}  // namespace fakeqq
