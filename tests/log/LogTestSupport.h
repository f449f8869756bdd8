#pragma once
// A private folder per test (TempFolder) and a clock the test sets.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"
#include "tests/support/TempFolder.h"

// A test that needs an outside program: skipped where it is missing, except
// in the test command, which must not count a suite it could not run.
#ifdef QUORVEL_TESTS_REQUIRE_ALL
#define QV_SKIP_WITHOUT(what) FAIL() << "missing test dependency: " << what
#else
#define QV_SKIP_WITHOUT(what) GTEST_SKIP() << what << " not installed"
#endif

namespace quorvel::test {

class ManualClock {
 public:
  explicit ManualClock(LocalTime now = {2026, 12, 15, 9, 30, 0, 0, 2}) : now_(now) {}
  void Set(LocalTime now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }
  LocalTime Now() {
    std::lock_guard lock(mutex_);
    return now_;
  }
  ReceiveLog::ClockFn Fn() {
    return [this] { return Now(); };
  }

 private:
  std::mutex mutex_;
  LocalTime now_;
};

inline constexpr char kTestPassword[] = "abcd";

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace quorvel::test
