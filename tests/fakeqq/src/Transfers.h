#pragma once
// Downloads in progress. A confirmed save shows a ".tmp" beside the target at
// once; when the offer's duration has passed (and its finish_on_file exists)
// the target is written and the ".tmp" goes, or for a failing offer both are
// gone. The accepted control leaves the tree as the transfer starts, or with
// the cancel_control fault gives its place to a "取消" button until the
// transfer ends.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

  // path is the target file, or for an offered folder the folder that will
  // appear; control is the accepted "另存为" or "继续接收" (none for none).
  void Start(ClientWindow& w, const std::wstring& offer, const std::wstring& path, bool resume,
             const std::shared_ptr<Node>& control);
  // Ends a running transfer as failed with the reason "cancelled"; false when
  // it has already ended.
  bool Cancel(std::uint64_t id);

  using Clock = std::chrono::steady_clock;
  // Runs work on the transfers' thread at that moment.
  void Schedule(Clock::time_point at, std::function<void()> work);

 private:
  Transfers();
  struct Due {
    Clock::time_point at;
    std::function<void()> work;
    bool operator>(const Due& o) const { return at > o.at; }
  };
  void Run();
  struct Running {
    ClientWindow* window = nullptr;
    std::wstring offer;
    std::wstring path;
    std::shared_ptr<Node> cancelButton;  // none without the cancel_control fault
  };
  // Finishes the transfer once the file exists, looking again every little
  // while; a transfer cancelled meanwhile is no longer waited for.
  void FinishOnFile(std::uint64_t id, bool ok, const std::wstring& file);
  // A folder offer with fill_during: the folder and its files while the
  // transfer runs.
  void FillDuring(const std::wstring& folder, const OfferPlan& plan);
  // A file offer's temporary file grows every kGrowStepMs until the end.
  static constexpr int kGrowStepMs = 500;
  void Grow(std::uint64_t id, const std::wstring& tmp, const OfferPlan& plan, int step);
  void Finish(std::uint64_t id, bool ok);
  bool IsRunning(std::uint64_t id);
  // Takes the transfer out of the running ones; false when it is not there.
  bool TakeRunning(std::uint64_t id, Running& out);
  // The offer leaves the window as a transfer ends, well or not.
  static void Clear(const Running& r);

  std::mutex runningMutex_;
  std::map<std::uint64_t, Running> running_;
  std::uint64_t nextId_ = 1;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue_;
  std::thread worker_;
};

}  // namespace fakeqq
