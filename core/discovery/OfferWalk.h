#pragma once
// The offer walk through a chat window's accessible tree: which controls make
// offers, and which file each one offers. It asks the client only what can
// still change what the walk records.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/discovery/AccessibleReads.h"
#include "platform/IAccessibility.h"

namespace quorvel {

class OfferWalk {
 public:
  // Called for each control that makes an offer, in the order the walk meets
  // them, with the file name the control offers. True: the offer ends its
  // level, as every offer does; false: the offer is left out (the run has
  // given it up, or a watcher still has it) and the walk goes on past it, so
  // an offer left out never hides the ones beside it. An exception it raises
  // ends the walk.
  using RecordOffer = std::function<bool(const AccElement& control, const Text& offeredName, const Text& action)>;

  OfferWalk(IAccessibility& acc, RoleTextCache& roleTexts, RecordOffer record)
      : acc_(acc), roleTexts_(roleTexts), record_(std::move(record)) {}

  // Walks the first childCount children of parent as level treeDepth, with enclosingRole
  // and offeredName as they come down from the enclosing levels.
  void Run(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount, std::int32_t treeDepth, std::int32_t enclosingRole,
           Text offeredName);
  // Whether the last run ended at its budget, so controls past that point
  // were never met.
  bool CutShort() const { return cutShort_; }

 private:
  struct Child {
    AccElement element;
    Text name;
    bool tested = false;  // named, and not skipped: its role counts
  };
  // One level of the walk, with the children visited so far. The roles of
  // its children are read only when a control further on needs them: only
  // then do they decide anything (which file a control offers, and whether a
  // link ended the level before the control).
  struct Level {
    std::vector<Child> children;
    std::size_t settled = 0;  // children whose roles are taken into enclosingRole and offeredName
    bool entered = false;     // enclosingRole and offeredName hold what came down from the enclosing level
    std::int32_t enclosingRole = 0;
    Text offeredName;
  };
  enum class Effect { None, Offer, EndsLevel };

  // Walks the level on top of levels_. The result names an enclosing level
  // that a link ended before the way down to this one: everything walked
  // below it since is out of the walk.
  std::optional<std::size_t> WalkLevel(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount,
                                       std::int32_t treeDepth);
  // Takes the roles of the first count children of a level into its enclosingRole and
  // offeredName, entering the enclosing levels first; the result names a level that
  // ends at a link on the way.
  std::optional<std::size_t> SettleThrough(std::size_t depth, std::size_t count);
  Effect Settle(Level& level, const Child& child);

  IAccessibility& acc_;
  RoleTextCache& roleTexts_;
  RecordOffer record_;
  std::vector<Level> levels_;
  AccWalkBudget budget_;
  bool cutShort_ = false;
};

}  // namespace quorvel
