#include "core/discovery/UnsavedOfferRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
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

// Older than the day a row may be taken over in. A row stamped ahead of now
// (the clock was set back) is not: it becomes recent again.
bool TooOldToTakeOver(const Text& rowDate, const LocalTime& now) {
  const auto stamp = Parse(rowDate);
  if (!stamp || now.month < 1) return false;
  return At(now.year, now.month, now.day, now.hour, now.minute, now.second) - *stamp > std::chrono::hours{24};
}

}  // namespace

bool RecentEnoughToTakeOver(const Text& rowDate, const LocalTime& now) {
  const auto stamp = Parse(rowDate);
  if (!stamp || now.month < 1) return false;
  const Seconds current = At(now.year, now.month, now.day, now.hour, now.minute, now.second);
  return *stamp <= current && current - *stamp <= std::chrono::hours{24};
}

void UnsavedOfferRows::Add(std::int32_t id, const Text& qq, const Text& nick, const Text& name,
                           const Text& rowDate) {
  if (id <= 0) return;
  std::lock_guard hold(lock_);
  if (auto known = known_.find(id); known == known_.end())
    known_.emplace(id, rowDate);
  else if (!known->second.empty())
    known->second = rowDate;
  auto& kept = rows_[{qq, nick, name}];
  // Handed over again when the client ends twice before the offer is met.
  if (std::any_of(kept.begin(), kept.end(), [id](const Kept& row) { return row.id == id; })) return;
  const auto at = std::upper_bound(kept.begin(), kept.end(), id, [](std::int32_t v, const Kept& row) { return v < row.id; });
  kept.insert(at, Kept{id, rowDate});
}

std::int32_t UnsavedOfferRows::Take(const Text& qq, const Text& nick, const Text& name, const LocalTime& now) {
  std::lock_guard hold(lock_);
  Forget(now);
  const auto found = rows_.find({qq, nick, name});
  if (found == rows_.end()) return 0;
  auto& kept = found->second;
  // Too old now, it never becomes recent again.
  std::erase_if(kept, [&now](const Kept& row) { return !RecentEnoughToTakeOver(row.date, now); });
  std::int32_t id = 0;
  // One held stays kept: its client may end yet, and its offer come back.
  const auto free = std::find_if(kept.begin(), kept.end(), [this](const Kept& row) { return !HeldLocked(row.id); });
  if (free != kept.end()) {
    id = free->id;
    kept.erase(free);
    NoteUsed(id);
  }
  if (kept.empty()) rows_.erase(found);
  return id;
}

void UnsavedOfferRows::Hold(std::int32_t id, Holder holder) {
  if (id <= 0) return;
  std::lock_guard hold(lock_);
  NoteUsed(id);
  if (!holder) return;
  holders_.emplace(id, std::move(holder));
  // Every offer of the run holds its row for a while; those that let go are
  // swept now and then, so the list stays as long as the offers in hand.
  if (++holdsSinceSweep_ < kHolderSweepEvery) return;
  holdsSinceSweep_ = 0;
  std::erase_if(holders_, [](const auto& held) { return !held.second(); });
}

void UnsavedOfferRows::HoldOnly(std::int32_t id, Holder holder) {
  if (id <= 0) return;
  std::lock_guard hold(lock_);
  NoteUsed(id);
  holders_.erase(id);
  if (holder) holders_.emplace(id, std::move(holder));
}

bool UnsavedOfferRows::UsedThisRun(std::int32_t id) {
  std::lock_guard hold(lock_);
  return used_.count(id) != 0;
}

void UnsavedOfferRows::Watched(std::int32_t id) {
  if (id <= 0) return;
  std::lock_guard hold(lock_);
  known_[id] = Text();
}

void UnsavedOfferRows::NoteUsed(std::int32_t id) {
  // Every offer of the run holds a row; remembering each would grow with the run.
  if (known_.count(id)) used_.insert(id);
}

void UnsavedOfferRows::Forget(const LocalTime& now) {
  for (auto row = rows_.begin(); row != rows_.end();) {
    std::erase_if(row->second, [&now](const Kept& kept) { return TooOldToTakeOver(kept.date, now); });
    row = row->second.empty() ? rows_.erase(row) : std::next(row);
  }
  std::erase_if(known_, [this, &now](const auto& known) {
    if (known.second.empty() || !TooOldToTakeOver(known.second, now)) return false;
    used_.erase(known.first);
    return true;
  });
}

std::size_t UnsavedOfferRows::Size() {
  std::lock_guard lock(lock_);
  std::size_t kept = 0;
  for (const auto& [key, rows] : rows_) kept += rows.size();
  return kept + holders_.size() + used_.size() + known_.size();
}

bool UnsavedOfferRows::Withdraw(std::int32_t id) {
  std::lock_guard hold(lock_);
  if (used_.count(id)) return false;
  for (auto row = rows_.begin(); row != rows_.end();) {
    std::erase_if(row->second, [id](const Kept& kept) { return kept.id == id; });
    row = row->second.empty() ? rows_.erase(row) : std::next(row);
  }
  return true;
}

bool UnsavedOfferRows::HeldLocked(std::int32_t id) {
  const auto [first, last] = holders_.equal_range(id);
  bool held = false;
  for (auto h = first; h != last;) {
    // A holder that let go never holds again: its window and its batch are gone.
    if (h->second()) {
      held = true;
      ++h;
    } else {
      h = holders_.erase(h);
    }
  }
  return held;
}

}  // namespace quorvel
