#pragma once
// "今日接收数量" counts the files received on the day the main window shows
// it for. Nothing the window draws on its own changes when the day does, so
// its timers ask here whether the calendar day has changed since the count
// was last drawn: at midnight, or when the clock was set across one.
#include <optional>

#include "platform/Types.h"

namespace quorvel {

class TodayCountDay {
 public:
  // True when now falls on another day than the one the count was drawn for
  // (which becomes now's); the first look only notes the day.
  bool NewDay(const LocalTime& now);

 private:
  struct Day {
    int year = 0, month = 0, day = 0;
    bool operator==(const Day&) const = default;
  };
  std::optional<Day> drawnFor_;
};

}  // namespace quorvel
