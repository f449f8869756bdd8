#include "DialogThreads.h"

#include <objbase.h>

#include <thread>

namespace fakeqq {

DialogThreads& DialogThreads::Get() {
  static DialogThreads instance;
  return instance;
}

void DialogThreads::Run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (jobs_.size() <= idle_) {
    wake_.notify_one();
    return;
  }
  std::thread([this] { Serve(); }).detach();
}

// A dialog thread for the process's life: one apartment, whatever number of
// dialogs it runs.
void DialogThreads::Serve() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return !jobs_.empty(); });
    --idle_;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace fakeqq
