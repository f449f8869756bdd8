#pragma once
// Targets given to the client for transfers that have not ended yet. The
// client writes into a temporary file and renames it over the target at the
// end, replacing whatever stands there by then; so a name still in use by a
// running transfer must not be given out again, though nothing stands at it
// yet (two offers of one name in a batch, or from two chats at once).
#include <memory>
#include <mutex>
#include <set>

#include "platform/Types.h"

namespace quorvel {

class TargetClaims : public std::enable_shared_from_this<TargetClaims> {
 public:
  // Held by the save that gave the target out, then by its watcher: the
  // target is free again once the last copy is gone.
  using Claim = std::shared_ptr<const void>;

  Claim Take(const Text& path);
  bool IsClaimed(const Text& path) const;
  // How many claims are held, of every target.
  std::size_t Count() const;

 private:
  void Release(const Text& key);

  mutable std::mutex mutex_;
  std::multiset<Text> paths_;  // FoldPathCase: Windows paths compare without regard to case
};

// Claims a target together with the client's temporary name for it, which a
// transfer writes first: two transfers must share neither.
TargetClaims::Claim ClaimArrival(TargetClaims& claims, const Text& target);

}  // namespace quorvel
