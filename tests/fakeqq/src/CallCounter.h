#pragma once
// Counts the accessibility calls the client serves, by method, and reports
// them in the transcript every 500 ms while they change and once at exit, so
// a benchmark can read calls per element without asking the client anything.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fakeqq {

enum class Method : int {
  get_accParent, get_accChildCount, get_accChild, get_accName, get_accValue,
  get_accDescription, get_accRole, get_accState, get_accHelp, get_accHelpTopic,
  get_accKeyboardShortcut, get_accFocus, get_accSelection, get_accDefaultAction,
  accSelect, accLocation, accNavigate, accHitTest, accDoDefaultAction, put_accName,
  put_accValue, Next, Skip, Reset, Clone, Count
};

class CallCounter {
 public:
  static CallCounter& Get();

  void Count(Method m);
  void CountRoot();  // a WM_GETOBJECT answered with a root object
  // elementCount is supplied by whoever knows the trees.
  void StartReporting(std::function<int()> elementCount);
  void ReportNow();  // writes a "calls" event if anything changed since the last one
  void Stop();

 private:
  CallCounter() = default;
  std::array<std::atomic<std::int64_t>, static_cast<size_t>(Method::Count)> counts_{};
  std::atomic<std::int64_t> roots_{0};
  std::int64_t reported_ = -1;
  std::mutex reportMutex_;
  std::function<int()> elementCount_;
  std::mutex stopMutex_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  std::thread reporter_;
};

const char* MethodName(Method m);

}  // namespace fakeqq
