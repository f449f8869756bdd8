/*
 * Walks a window's accessible tree depth first, comparing element names exactly with one wanted
 * name or a set of them. The entry points fetch the window's client object and start at depth 1
 * with a fresh budget. One budget passes by reference through all levels, so it bounds the whole
 * walk and not each branch. A walk that runs out of it reports only what it had met.
 */
#include "core/discovery/NameSearch.h"

#include "core/discovery/AccessibleReads.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

bool FindAccNameBelow(Platform& p, HWnd window, const std::shared_ptr<IAccessible>& object, const Text& name,
                      std::int32_t treeDepth, AccWalkBudget& budget) {
  bool found = false;
  const std::int32_t count = GetAccChildCount(*object);
  if (!budget.Take(count)) return false;
  EnumAccChildren(p.accessibility, object, count, [&](const AccChild& c) {
    // A deeper level may have used up the budget; this check then stops each enclosing level too.
    if (budget.Spent()) return false;
    Text childName;
    GetAccName(p.accessibility, *c.element.object, c.element.child, childName);
    found = childName == name;
    // Returning false ends the level, so a match stops it, while a leaf or a child at depth 64
    // only moves on to its next sibling.
    if (found || !c.hasObject || treeDepth >= kMaxAccTreeDepth) return !found;
    // Tested after the comparison: such an element can match by its own name, but its contents are
    // not searched.
    if (childName == qq::kMessageView || ContainsText(childName, qq::kSearchBoxMark)) return true;
    found = FindAccNameBelow(p, window, c.element.object, name, treeDepth + 1, budget);
    return !found;
  });
  return found;
}

void ListNamesBelow(Platform& p, const std::shared_ptr<IAccessible>& object, const std::set<Text>& names,
                    std::set<Text>& listed, std::int32_t treeDepth, AccWalkBudget& budget) {
  const std::int32_t count = GetAccChildCount(*object);
  if (!budget.Take(count)) return;
  EnumAccChildren(p.accessibility, object, count, [&](const AccChild& c) {
    if (budget.Spent()) return false;
    Text childName;
    GetAccName(p.accessibility, *c.element.object, c.element.child, childName);
    if (names.count(childName)) listed.insert(childName);
    // Only members of names enter listed, so equal sizes mean that all were found. A name met
    // twice counts once.
    if (listed.size() == names.size()) return false;
    if (!c.hasObject || treeDepth >= kMaxAccTreeDepth) return true;
    if (childName == qq::kMessageView || ContainsText(childName, qq::kSearchBoxMark)) return true;
    ListNamesBelow(p, c.element.object, names, listed, treeDepth + 1, budget);
    return listed.size() != names.size();
  });
}

}  // namespace

std::set<Text> ListedNamesInWindow(Platform& p, HWnd window, const std::set<Text>& names) {
  std::set<Text> listed;
  // An empty set has nothing to find, so the client is not asked at all.
  if (names.empty() || !p.desktop.IsWindow(window)) return listed;
  std::shared_ptr<IAccessible> root;
  if (p.accessibility.AccessibleObjectFromWindow(window, win::OBJID_CLIENT, root) != kS_OK || !root) return listed;
  AccWalkBudget budget;
  ListNamesBelow(p, root, names, listed, 1, budget);
  return listed;
}

bool FindAccNameInWindow(Platform& p, HWnd window, const Text& name) {
  if (!p.desktop.IsWindow(window)) return false;
  std::shared_ptr<IAccessible> root;
  if (p.accessibility.AccessibleObjectFromWindow(window, win::OBJID_CLIENT, root) != kS_OK || !root) return false;
  return FindAccName(p, window, root, name);
}

bool FindAccName(Platform& p, HWnd window, const std::shared_ptr<IAccessible>& object, const Text& name) {
  AccWalkBudget budget;
  return object && FindAccNameBelow(p, window, object, name, 1, budget);
}

}  // namespace quorvel
