/*
 * Keeps virtual time as one count of elapsed milliseconds; the tick count adds a start tick to it
 * and the calendar time adds a base. Sleep, Advance and MsgWait all end in AdvanceTo, which takes
 * events from a map ordered by due time and is where the count moves. Events and hooks run with
 * the mutex released, so they may call back into the clock. The calendar conversions are plain
 * arithmetic without a time zone.
 */
#include "platform/sim/SimClock.h"

#include "platform/WinConst.h"

namespace quorvel::sim {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day comes last and January and February belong to
  // the year before. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::int64_t LocalTimeToUnixMs(const LocalTime& t) {
  const std::int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millisecond;
}

LocalTime UnixMsToLocalTime(std::int64_t ms) {
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest: -1 becomes day
  // -1 with 86399999 ms, which is 23:59:59.999 on 1969-12-31.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  LocalTime t;
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  t.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
  return t;
}

SimClock::SimClock(LocalTime start, std::uint32_t startTick)
    : startTick_(startTick), calendarBaseMs_(LocalTimeToUnixMs(start)) {}

std::uint32_t SimClock::GetTickCount() {
  std::lock_guard lock(mutex_);
  return startTick_ + static_cast<std::uint32_t>(elapsed_);
}

void SimClock::Sleep(std::int32_t milliseconds) {
  // Zero or less fires nothing, not even events due right now; Advance(0) does fire those.
  if (milliseconds > 0) Advance(static_cast<std::uint64_t>(milliseconds));
}

void SimClock::Advance(std::uint64_t ms) {
  std::uint64_t target;
  {
    std::lock_guard lock(mutex_);
    target = elapsed_ + ms;
  }
  AdvanceTo(target, nullptr);
}

void SimClock::AdvanceTo(std::uint64_t target, const std::function<bool()>& stop) {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      auto it = events_.begin();
      if (it == events_.end() || it->first > target) {
        // A callback may itself have advanced beyond this target, so the count is only ever
        // raised.
        if (elapsed_ < target) elapsed_ = target;
        return;
      }
      if (it->first > elapsed_) elapsed_ = it->first;
      // Taken out of the map before the call, so a nested advance cannot fire it again. What fn
      // schedules up to target still runs in this loop.
      fn = std::move(it->second);
      events_.erase(it);
    }
    fn();
    if (stop && stop()) return;
  }
}

std::uint32_t SimClock::MsgWait(std::uint32_t timeoutMs) {
  std::function<bool()> has;
  std::uint64_t target;
  {
    std::lock_guard lock(mutex_);
    ++waitCalls_;
    has = hasMessages_;
    target = elapsed_ + timeoutMs;
  }
  if (has && has()) return win::WAIT_OBJECT_0;
  // Stops after the first event that brings a message, leaving the time at that event and not at
  // the timeout.
  AdvanceTo(target, has);
  if (has && has()) return win::WAIT_OBJECT_0;
  return win::WAIT_TIMEOUT;
}

void SimClock::ProcessMessages() {
  std::function<void()> dispatch;
  {
    std::lock_guard lock(mutex_);
    ++processCalls_;
    dispatch = dispatch_;
  }
  if (dispatch) dispatch();
}

LocalTime SimClock::Now() {
  std::lock_guard lock(mutex_);
  return UnixMsToLocalTime(calendarBaseMs_ + static_cast<std::int64_t>(elapsed_));
}

void SimClock::Schedule(std::uint64_t delayMs, std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  events_.emplace(elapsed_ + delayMs, std::move(fn));
}

std::uint64_t SimClock::ElapsedMs() {
  std::lock_guard lock(mutex_);
  return elapsed_;
}

void SimClock::SetLocalTime(LocalTime now) {
  std::lock_guard lock(mutex_);
  // The base is set back by the time already elapsed, so Now returns exactly the given time at
  // this moment.
  calendarBaseMs_ = LocalTimeToUnixMs(now) - static_cast<std::int64_t>(elapsed_);
}

void SimClock::SetMessageHooks(std::function<bool()> hasMessages, std::function<void()> dispatch) {
  std::lock_guard lock(mutex_);
  hasMessages_ = std::move(hasMessages);
  dispatch_ = std::move(dispatch);
}

int SimClock::ProcessMessagesCalls() {
  std::lock_guard lock(mutex_);
  return processCalls_;
}

int SimClock::MsgWaitCalls() {
  std::lock_guard lock(mutex_);
  return waitCalls_;
}

}  // namespace quorvel::sim
