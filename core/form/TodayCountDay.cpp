/*
 * Compares calendar dates only and stores the new one on every call, so each change is reported
 * once.
 */
#include "core/form/TodayCountDay.h"

#include <utility>

namespace quorvel {

bool TodayCountDay::NewDay(const LocalTime& now) {
  const Day today{now.year, now.month, now.day};
  const std::optional<Day> before = std::exchange(drawnFor_, today);
  return before && *before != today;
}

}  // namespace quorvel
