#pragma once
// A time of day as the user's long time format writes it (for example
// "15:38:00", "下午 3:38:00" or "15.38.00").
#include <optional>

#include "platform/Types.h"

namespace quorvel {

struct TimeOfDay {
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  bool operator==(const TimeOfDay&) const = default;
};

// The system's long time format, as the locale gives it: a Windows time
// picture (h hh H HH m mm s ss t tt, text in single quotes) and the two
// designators.
struct LongTimeFormat {
  Text picture = u"HH:mm:ss";
  Text am = u"AM";
  Text pm = u"PM";
};

Text FormatTimeOfDay(const TimeOfDay& time, const LongTimeFormat& format);

// None when the text is not a time in this format; hours, minutes and seconds
// may be written with one or two digits whatever the picture says.
std::optional<TimeOfDay> ParseTimeOfDay(const Text& text, const LongTimeFormat& format);

}  // namespace quorvel
