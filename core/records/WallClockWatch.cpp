/*
 * Puts wall time on a millisecond scale and compares its advance since the previous look with that
 * of the tick count.
 */
#include "core/records/WallClockWatch.h"

#include <chrono>

namespace quorvel {

std::int64_t LocalTimeMs(const LocalTime& t) {
  const std::chrono::year_month_day date{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  // 00:01 on 2 January 1970 gives 1441 minutes, so 86460000 ms.
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millisecond;
}

bool WallClockWatch::Moved(std::uint32_t tick, const LocalTime& now) {
  const Look look{tick, LocalTimeMs(now)};
  const std::optional<Look> before = last_;
  // Stored before judging, so one jump is reported once.
  last_ = look;
  if (!before) return false;
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  const std::int64_t ticked = static_cast<std::uint32_t>(look.tick - before->tick);
  const std::int64_t drift = (look.wallMs - before->wallMs) - ticked;
  // 10 s of ticks against 3610 s of wall time drift by 3600000 ms, which counts; exactly 60000
  // does not.
  return drift > kToleranceMs || drift < -kToleranceMs;
}

}  // namespace quorvel
