#include "core/discovery/UnsavedOfferRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using Seconds = std::chrono::sys_seconds;

Seconds At(int year, int month, int day, int hour, int minute, int second) {
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
         std::chrono::seconds{second};
}

std::optional<Seconds> Parse(const Text& rowDate) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(TextToUtf8(rowDate).c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return {};
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return {};
  return At(y, mo, d, h, mi, s);
}

}  // namespace

bool RecentEnoughToTakeOver(const Text& rowDate, const LocalTime& now) {
  const auto stamp = Parse(rowDate);
  if (!stamp || now.month < 1) return false;
  const Seconds current = At(now.year, now.month, now.day, now.hour, now.minute, now.second);
  return *stamp <= current && current - *stamp <= std::chrono::hours{24};
}

void UnsavedOfferRows::Add(std::int32_t id, const Text& qq, const Text& nick, const Text& name) {
  if (id <= 0) return;
  std::lock_guard hold(lock_);
  auto& ids = rows_[{qq, nick, name}];
  // Handed over again when the client ends twice before the offer is met.
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return;
  ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
}

std::int32_t UnsavedOfferRows::Take(const Text& qq, const Text& nick, const Text& name) {
  std::lock_guard hold(lock_);
  const auto found = rows_.find({qq, nick, name});
  if (found == rows_.end()) return 0;
  const std::int32_t id = found->second.front();
  found->second.erase(found->second.begin());
  if (found->second.empty()) rows_.erase(found);
  return id;
}

}  // namespace quorvel
