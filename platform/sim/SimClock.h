#pragma once
// Virtual time. A wait advances the clock at once and fires the events that
// were scheduled up to then (a dialog that opens 500 ms after a click, a file
// that appears after 3 s), so timed behaviour is tested in microseconds.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/IClock.h"

namespace quorvel::sim {

class SimClock : public IClock {
 public:
  // startTick lets a test start just below the 32-bit wrap.
  explicit SimClock(LocalTime start = {2026, 12, 15, 9, 0, 0, 0, 2}, std::uint32_t startTick = 1000);

  std::uint32_t GetTickCount() override;
  void Sleep(std::int32_t milliseconds) override;
  std::uint32_t MsgWait(std::uint32_t timeoutMs) override;
  void ProcessMessages() override;
  LocalTime Now() override;

  // Runs fn once the clock reaches now + delayMs (fn may schedule more).
  void Schedule(std::uint64_t delayMs, std::function<void()> fn);
  void Advance(std::uint64_t ms);
  std::uint64_t ElapsedMs();
  void SetLocalTime(LocalTime now);  // moves the calendar, not the tick count

  // The calling thread's message queue, as the dispatcher sees it: MsgWait
  // wakes when hasMessages says so, ProcessMessages calls dispatch.
  void SetMessageHooks(std::function<bool()> hasMessages, std::function<void()> dispatch);
  int ProcessMessagesCalls();
  int MsgWaitCalls();

 private:
  // Fires due events one at a time without holding the lock; stops early when
  // stop() says so. Returns the time reached.
  void AdvanceTo(std::uint64_t target, const std::function<bool()>& stop);

  std::mutex mutex_;
  std::uint64_t elapsed_ = 0;
  std::uint32_t startTick_;
  std::int64_t calendarBaseMs_;  // milliseconds since 1970 of elapsed_ == 0
  std::multimap<std::uint64_t, std::function<void()>> events_;
  std::function<bool()> hasMessages_;
  std::function<void()> dispatch_;
  int processCalls_ = 0;
  int waitCalls_ = 0;
};

// Calendar helpers shared with the sim's file times.
std::int64_t LocalTimeToUnixMs(const LocalTime& t);
LocalTime UnixMsToLocalTime(std::int64_t ms);

}  // namespace quorvel::sim
