#pragma once
// Rows an earlier run wrote for offers it never got to save: the program was
// ended between finding an offer and clicking it. The client still shows
// such an offer, so this run finds it again; it takes the row written then
// instead of adding a second one, and the offer keeps one row.
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

// Whether a row stamped iDate ("yyyy-MM-dd hh:nn:ss", local time) is recent
// enough to be taken over: written within the day before now. An older row
// belongs to an offer of another day; a new offer of the same name gets a row
// stamped with its own date.
bool RecentEnoughToTakeOver(const Text& rowDate, const LocalTime& now);

class UnsavedOfferRows {
 public:
  void Add(std::int32_t id, const Text& qq, const Text& nick, const Text& name);
  // The oldest row left for this offer, handed out once; 0 when none is left.
  std::int32_t Take(const Text& qq, const Text& nick, const Text& name);

 private:
  using Key = std::tuple<Text, Text, Text>;
  std::mutex lock_;
  std::map<Key, std::vector<std::int32_t>> rows_;  // newest last
};

}  // namespace quorvel
