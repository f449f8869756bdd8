#pragma once
// The text forms of time in the receive log.
#include <string>

#include "platform/Types.h"

namespace quorvel {

// "yyyy-MM-dd hh:nn:ss", 24-hour clock, zero-padded: the stored form, whose
// text order is time order.
std::string FormatLogTime(const LocalTime& t);
// The stored form of the time hours before t, by the calendar.
std::string FormatLogTimeHoursBefore(const LocalTime& t, int hours);
// "yyyy-MM-dd 00:00:00" of the same day.
std::string FormatLogMidnight(const LocalTime& t);
// The grid's form "yyyy/MM/dd hh:nn:ss" of a stored stamp; a stamp that is not
// in the stored form is shown as it stands.
Text GridDateText(const Text& stored);

}  // namespace quorvel
