/*
 * Turns LocalTime into the log's zero-padded stamps and rewrites stored stamps for display. The
 * three formatters share Format, which takes the clock fields apart from the date, so midnight
 * needs no changed copy of the time.
 */
#include "log/LogTime.h"

#include <chrono>
#include <cstdio>

namespace quorvel {

namespace {

std::string Format(const LocalTime& t, int hour, int minute, int second) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, hour, minute, second);
  return buf;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::string FormatLogTime(const LocalTime& t) { return Format(t, t.hour, t.minute, t.second); }

std::string FormatLogTimeHoursBefore(const LocalTime& t, int back) {
  using namespace std::chrono;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  // Calendar arithmetic on the fields as given, with no time zone or daylight saving: 2024-03-01
  // 01:30:00 less 2 hours gives 2024-02-29 23:30:00.
  const sys_seconds at = sys_days{date} + hours{t.hour} + minutes{t.minute} + seconds{t.second} - hours{back};
  const sys_days dayOf = floor<days>(at);
  const year_month_day before{dayOf};
  // Seconds since that day's midnight, 0 to 86399; 84600 in the example splits into 23, 30 and 0.
  const auto second = static_cast<int>((at - dayOf).count());
  LocalTime earlier;
  earlier.year = static_cast<int>(before.year());
  earlier.month = static_cast<int>(static_cast<unsigned>(before.month()));
  earlier.day = static_cast<int>(static_cast<unsigned>(before.day()));
  return Format(earlier, second / 3600, second / 60 % 60, second % 60);
}

std::string FormatLogMidnight(const LocalTime& t) { return Format(t, 0, 0, 0); }

Text GridDateText(const Text& stored) {
  static constexpr char16_t kPattern[] = u"dddd-dd-dd dd:dd:dd";
  constexpr std::size_t kLength = sizeof kPattern / sizeof kPattern[0] - 1;
  if (stored.size() != kLength) return stored;
  for (std::size_t i = 0; i < kLength; ++i) {
    const bool ok = kPattern[i] == u'd' ? IsDigit(stored[i]) : stored[i] == kPattern[i];
    if (!ok) return stored;
  }
  Text shown = stored;
  // The loop has established that hyphens stand at 4 and 7.
  shown[4] = u'/';
  shown[7] = u'/';
  return shown;
}

}  // namespace quorvel
