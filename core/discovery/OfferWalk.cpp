#include "core/discovery/OfferWalk.h"

#include "platform/QQClient.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

bool IsActionName(const Text& name) { return name == qq::kActionSaveAs || name == qq::kActionContinue; }
bool IsSkipped(const Text& name) { return name == qq::kMessageView || ContainsText(name, qq::kSearchBoxMark); }

}  // namespace

// Every child is named and, when it has an object with children, walked into,
// in order. A child's role is read late: when a control ("另存为", "继续接收")
// is met, the roles of the elements before it on its way down (its earlier
// siblings, its enclosing elements and their earlier siblings) are read in the
// order the walk met them, and give the file name the control offers, or show
// that a link ended a level on the way, in which case the walk had never come
// here and goes on after that level. A window without offers has no role read.
void OfferWalk::Run(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount, std::int32_t treeDepth,
                    std::int32_t enclosingRole, Text offeredName) {
  levels_.clear();
  budget_ = AccWalkBudget();
  Level top;
  top.entered = true;
  top.enclosingRole = enclosingRole;
  top.offeredName = std::move(offeredName);
  levels_.push_back(std::move(top));
  WalkLevel(parent, childCount, treeDepth);
  cutShort_ = budget_.Spent();
  levels_.clear();
}

std::optional<std::size_t> OfferWalk::WalkLevel(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount,
                                                std::int32_t treeDepth) {
  const std::size_t depth = levels_.size() - 1;
  std::optional<std::size_t> ended;
  // Once spent, every level ends, up to the top.
  if (!budget_.Take(childCount)) return std::nullopt;
  EnumAccChildren(acc_, parent, childCount, [&](const AccChild& c) {
    if (budget_.Spent()) return false;
    Text name;
    GetAccName(acc_, *c.element.object, c.element.child, name);
    if (IsSkipped(name)) return true;
    const bool tested = name != kAccNoName;
    const bool control = tested && IsActionName(name);
    const std::size_t index = levels_[depth].children.size();
    levels_[depth].children.push_back({c.element, std::move(name), tested});

    if (control) {
      if (auto at = SettleThrough(depth, index)) {
        if (*at != depth) ended = at;
        return false;
      }
      Level& level = levels_[depth];
      const Child& me = level.children[index];
      level.settled = index + 1;
      switch (Settle(level, me)) {
        case Effect::Offer:
          // Left out: the next child, without walking into the control.
          return !record_(me.element, level.offeredName, me.name);
        case Effect::EndsLevel:
          return false;
        case Effect::None:
          break;
      }
    }

    if (!c.hasObject || treeDepth >= kMaxAccTreeDepth) return true;
    const std::int32_t count = GetAccChildCount(*c.element.object);
    if (count <= 0) return true;
    levels_.emplace_back();
    const std::optional<std::size_t> at = WalkLevel(c.element.object, count, treeDepth + 1);
    levels_.pop_back();
    if (!at) return true;
    if (*at != depth) ended = at;
    return false;
  });
  return ended;
}

std::optional<std::size_t> OfferWalk::SettleThrough(std::size_t depth, std::size_t count) {
  if (!levels_[depth].entered) {
    // The level was entered through the last child its enclosing level visited.
    if (auto at = SettleThrough(depth - 1, levels_[depth - 1].children.size())) return at;
    Level& outer = levels_[depth - 1];
    Level& level = levels_[depth];
    level.enclosingRole = outer.enclosingRole;
    level.offeredName = outer.offeredName;
    level.entered = true;
  }
  Level& level = levels_[depth];
  while (level.settled < count) {
    const Child& c = level.children[level.settled++];
    // A child that could have made an offer was settled when it was met, so
    // here a role can only name the file or end the level.
    if (Settle(level, c) == Effect::EndsLevel) return depth;
  }
  return std::nullopt;
}

OfferWalk::Effect OfferWalk::Settle(Level& level, const Child& child) {
  if (!child.tested) return Effect::None;
  const AccRole role = ReadAccRole(acc_, roleTexts_, *child.element.object, child.element.child);
  if (role.number == qq::kRoleListItem) {
    level.enclosingRole = qq::kRoleListItem;
    level.offeredName = child.name;
  }
  if (level.enclosingRole == qq::kRoleListItem &&
      (role.number == qq::kRolePushButton || role.number == qq::kRoleStaticText) && IsActionName(child.name))
    return Effect::Offer;
  if (role.number == qq::kRoleLink) return Effect::EndsLevel;
  return Effect::None;
}

}  // namespace quorvel
