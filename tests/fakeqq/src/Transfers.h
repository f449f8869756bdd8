#pragma once
// Downloads in progress. A confirmed save shows a ".tmp" beside the target at
// once; when the offer's duration has passed the target is written and the
// ".tmp" goes, or for a failing offer both are gone.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "Model.h"

namespace fakeqq {

class Transfers {
 public:
  static Transfers& Get();

  // path is the target file, or for an offered folder the folder that will appear.
  void Start(ClientWindow& w, const std::wstring& offer, const std::wstring& path, bool resume);

 private:
  Transfers();
  using Clock = std::chrono::steady_clock;
  struct Due {
    Clock::time_point at;
    std::function<void()> work;
    bool operator>(const Due& o) const { return at > o.at; }
  };
  void Schedule(Clock::time_point at, std::function<void()> work);
  void Run();
  void Finish(ClientWindow& w, const std::wstring& offer, const std::wstring& path, bool ok);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue_;
  std::thread worker_;
};

}  // namespace fakeqq
