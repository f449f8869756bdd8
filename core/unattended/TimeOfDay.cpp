/*
 * Writes a time of day by a Windows time picture and reads one back by the same picture. Both
 * directions walk the items SplitPicture makes, so they agree on what is a field and what is
 * literal text. Formatting appends one piece for each item; parsing moves a position through the
 * text item by item, gives up at the first mismatch, and checks ranges once everything is read.
 */
#include "core/unattended/TimeOfDay.h"

#include <vector>

#include "platform/TextUtil.h"

namespace quorvel {
namespace {

// One element of a time picture: a field letter repeated count times, or
// literal text.
struct PictureItem {
  char16_t field = 0;  // 'h', 'H', 'm', 's', 't', or 0 for literal
  int count = 0;
  Text literal;
};

std::vector<PictureItem> SplitPicture(const Text& picture) {
  std::vector<PictureItem> items;
  auto addLiteral = [&](char16_t c) {
    // Neighbouring literal characters, quoted or not, gather in one item; a new one begins only
    // after a field.
    if (items.empty() || items.back().field != 0) items.push_back({});
    items.back().literal.push_back(c);
  };
  for (std::size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      ++i;
      if (i < picture.size() && picture[i] == u'\'') {  // '' is one quote
        addLiteral(u'\'');
        ++i;
        continue;
      }
      while (i < picture.size() && picture[i] != u'\'') addLiteral(picture[i++]);
      // Steps over the closing quote. If the quote was left open, i goes past the end and the
      // outer loop stops.
      ++i;
      continue;
    }
    if (c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't') {
      int count = 0;
      while (i < picture.size() && picture[i] == c) {
        ++count;
        ++i;
      }
      items.push_back({c, count, {}});
      continue;
    }
    addLiteral(c);
    ++i;
  }
  return items;
}

Text Number(int value, int minDigits) {
  Text t = IntToText(value);
  while (static_cast<int>(t.size()) < minDigits) t.insert(t.begin(), u'0');
  return t;
}

bool StartsWithIgnoreCase(const Text& text, std::size_t pos, const Text& prefix) {
  // An empty prefix is no match, or an empty designator would fit every text. The subtraction
  // needs pos within the text, which the parser keeps by advancing only over what it matched.
  if (prefix.empty() || text.size() - pos < prefix.size()) return false;
  return SameTextIgnoreCase(std::u16string_view(text).substr(pos, prefix.size()), prefix);
}

}  // namespace

Text FormatTimeOfDay(const TimeOfDay& time, const LongTimeFormat& format) {
  Text out;
  const bool afternoon = time.hour >= 12;
  for (const auto& item : SplitPicture(format.picture)) {
    const int digits = item.count >= 2 ? 2 : 1;
    switch (item.field) {
      case u'H': out += Number(time.hour, digits); break;
      // The 12-hour clock has no 0: hours 0 and 12 both give 12, and 15 gives 3.
      case u'h': out += Number(time.hour % 12 == 0 ? 12 : time.hour % 12, digits); break;
      case u'm': out += Number(time.minute, digits); break;
      case u's': out += Number(time.second, digits); break;
      case u't': {
        const Text& designator = afternoon ? format.pm : format.am;
        out += item.count >= 2 ? designator : designator.substr(0, 1);
        break;
      }
      default: out += item.literal;
    }
  }
  return out;
}

std::optional<TimeOfDay> ParseTimeOfDay(const Text& text, const LongTimeFormat& format) {
  TimeOfDay result;
  std::optional<bool> afternoon;
  bool twelveHour = false;
  std::size_t pos = 0;
  for (const auto& item : SplitPicture(format.picture)) {
    if (item.field == 0) {
      if (text.compare(pos, item.literal.size(), item.literal) != 0) return std::nullopt;
      pos += item.literal.size();
      continue;
    }
    if (item.field == u't') {
      const Text am = item.count >= 2 ? format.am : format.am.substr(0, 1);
      const Text pm = item.count >= 2 ? format.pm : format.pm.substr(0, 1);
      if (StartsWithIgnoreCase(text, pos, am)) {
        afternoon = false;
        pos += am.size();
      } else if (StartsWithIgnoreCase(text, pos, pm)) {
        afternoon = true;
        pos += pm.size();
      } else {
        return std::nullopt;
      }
      continue;
    }
    int value = 0;
    int digits = 0;
    // Stopping at two digits lets fields stand without a separator: "153800" under "HHmmss" reads
    // as 15, 38 and 0.
    while (pos < text.size() && digits < 2 && text[pos] >= u'0' && text[pos] <= u'9') {
      value = value * 10 + (text[pos] - u'0');
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    switch (item.field) {
      case u'H': result.hour = value; break;
      case u'h':
        result.hour = value;
        twelveHour = true;
        break;
      case u'm': result.minute = value; break;
      case u's': result.second = value; break;
    }
  }
  if (pos != text.size()) return std::nullopt;
  if (twelveHour) {
    if (result.hour < 1 || result.hour > 12) return std::nullopt;
    // Done after the loop because the designator may stand before or after the hour. 12 AM becomes
    // 0, 12 PM stays 12 and 3 PM becomes 15; without a designator the hour is kept as written.
    if (afternoon.has_value()) result.hour = result.hour % 12 + (*afternoon ? 12 : 0);
  }
  // Two digits can reach 99, so the limits are needed; a field the picture lacks has stayed 0 and
  // passes.
  if (result.hour > 23 || result.minute > 59 || result.second > 59) return std::nullopt;
  return result;
}

}  // namespace quorvel
