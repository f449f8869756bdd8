/*
 * Keeps row ids per sender, nick and file name under one lock, smallest first: after adding 5 and
 * 3, Take gives 3, then 5, then 0.
 */
#include "core/UnsavedOfferRows.h"

#include <algorithm>

namespace qv {

void UnsavedOfferRows::Add(std::int32_t id, const Text& qq, const Text& nick, const Text& name) {
  if (id <= 0) return;
  std::lock_guard hold(lock_);
  auto& ids = rows_[{qq, nick, name}];
  ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
}

std::int32_t UnsavedOfferRows::Take(const Text& qq, const Text& nick, const Text& name) {
  std::lock_guard hold(lock_);
  const auto found = rows_.find({qq, nick, name});
  if (found == rows_.end()) return 0;
  const std::int32_t id = found->second.front();
  found->second.erase(found->second.begin());
  // Take reads front() of whatever list it finds, so an emptied list must not stay.
  if (found->second.empty()) rows_.erase(found);
  return id;
}

}  // namespace qv
