/*
 * Counts the paths in use by running transfers, each claim being a shared pointer whose deleter
 * gives the path back. A mutex guards the set, and the registry itself has to be owned by a
 * shared_ptr for Take to work.
 */
#include "core/naming/TargetClaims.h"

#include <utility>

#include "core/naming/PathText.h"
#include "platform/PathCase.h"

namespace quorvel {

std::size_t TargetClaims::Count() const {
  std::lock_guard lock(mutex_);
  return paths_.size();
}

TargetClaims::Claim TargetClaims::Take(const Text& path) {
  Text key = FoldPathCase(path);
  {
    std::lock_guard lock(mutex_);
    paths_.insert(key);
  }
  // The claim keeps the registry alive, so it may outlive every other owner.
  auto self = shared_from_this();
  // The allocated char is only a token to own; what matters is that the deleter runs with the last
  // copy.
  return Claim(new char(0), [self, key = std::move(key)](const void* token) {
    delete static_cast<const char*>(token);
    self->Release(key);
  });
}

bool TargetClaims::IsClaimed(const Text& path) const {
  const Text key = FoldPathCase(path);
  std::lock_guard lock(mutex_);
  return paths_.count(key) != 0;
}

void TargetClaims::Release(const Text& key) {
  std::lock_guard lock(mutex_);
  // Erasing by iterator removes one entry, while erasing by key would also drop other claims on
  // the same path.
  if (auto it = paths_.find(key); it != paths_.end()) paths_.erase(it);
}

TargetClaims::Claim ClaimArrival(TargetClaims& claims, const Text& target) {
  auto both = std::make_shared<std::pair<TargetClaims::Claim, TargetClaims::Claim>>(
      claims.Take(target), claims.Take(TransferTempName(target)));
  // The result shares ownership of the pair, so both names are released together.
  return TargetClaims::Claim(both, both.get());
}

}  // namespace quorvel
