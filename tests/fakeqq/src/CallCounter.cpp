/*
 * Keeps one atomic counter per accessibility method plus one for root requests, and writes them to
 * the transcript as running totals. Serving threads only increment; a background thread calls
 * ReportNow on a timer. Stop ends that thread first, then reports once more, so late calls are
 * included.
 */
#include "CallCounter.h"

#include "Transcript.h"

namespace fakeqq {

// The names must stay in the order of the Method enum, which indexes them. Method::Count has no
// entry and must not be passed.
const char* MethodName(Method m) {
  static const char* const kNames[] = {
      "get_accParent", "get_accChildCount", "get_accChild", "get_accName", "get_accValue",
      "get_accDescription", "get_accRole", "get_accState", "get_accHelp", "get_accHelpTopic",
      "get_accKeyboardShortcut", "get_accFocus", "get_accSelection", "get_accDefaultAction",
      "accSelect", "accLocation", "accNavigate", "accHitTest", "accDoDefaultAction", "put_accName",
      "put_accValue", "Next", "Skip", "Reset", "Clone"};
  return kNames[static_cast<int>(m)];
}

CallCounter& CallCounter::Get() {
  static CallCounter instance;
  return instance;
}

void CallCounter::Count(Method m) { counts_[static_cast<size_t>(m)].fetch_add(1); }

void CallCounter::CountRoot() { roots_.fetch_add(1); }

void CallCounter::StartReporting(std::function<int()> elementCount) {
  // Set before the thread starts, because the thread reads it without a lock.
  elementCount_ = std::move(elementCount);
  reporter_ = std::thread([this] {
    std::unique_lock lock(stopMutex_);
    while (!stopCv_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; })) {
      // Released while reporting, so Stop need not wait for a transcript write to set its flag.
      lock.unlock();
      ReportNow();
      lock.lock();
    }
  });
}

void CallCounter::ReportNow() {
  std::lock_guard lock(reportMutex_);
  Fields counts = Fields::object();
  std::int64_t total = 0;
  for (int i = 0; i < static_cast<int>(Method::Count); ++i) {
    std::int64_t n = counts_[static_cast<size_t>(i)].load();
    total += n;
    if (n != 0) counts[MethodName(static_cast<Method>(i))] = n;
  }
  std::int64_t roots = roots_.load();
  // Counters only grow, so an equal sum means nothing changed. reported_ starts at -1, so the
  // first report is written even with no calls.
  if (total + roots == reported_) return;
  reported_ = total + roots;
  Fields f = Fields::object();
  f["total"] = total;
  f["roots"] = roots;
  f["elements"] = elementCount_ ? elementCount_() : 0;
  f["counts"] = counts;
  Transcript::Get().Write("calls", f);
}

void CallCounter::Stop() {
  {
    std::lock_guard lock(stopMutex_);
    // Set under the mutex, so the reporter cannot miss the wake-up between testing the flag and
    // going to sleep.
    stopping_ = true;
  }
  stopCv_.notify_all();
  if (reporter_.joinable()) reporter_.join();
  ReportNow();
}

}  // namespace fakeqq
