/*
 * Searches a window's accessibility tree, depth first, for an element whose name equals the given
 * text, and stops at the first match. The walk starts at the client area's object, whose own name
 * is not compared, only those of the elements below it.
 */
#include "core/FindAccName.h"

#include "core/accessibility.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace qv {

namespace {

bool FindAccNameBelow(Platform& p, HWnd window, const std::shared_ptr<IAccessible>& object, const Text& name,
                      std::int32_t levl) {
  for (const AccChild& c : EnumAccChildren(p.accessibility, object)) {
    Text childName;
    GetAccName(p.accessibility, *c.element.object, c.element.child, childName);
    if (childName == name) return true;
    // An element without an object of its own has nothing below to walk. At the depth limit names
    // are still compared, but not entered.
    if (!c.hasObject || levl >= kMaxAccTreeDepth) continue;
    // The message view and search boxes are skipped only after their own names were compared.
    if (childName == qq::kMessageView || ContainsText(childName, qq::kSearchBoxMark)) continue;
    if (FindAccNameBelow(p, window, c.element.object, name, levl + 1)) return true;
  }
  return false;
}

}  // namespace

bool FindAccNameInWindow(Platform& p, HWnd window, const Text& name) {
  if (!p.desktop.IsWindow(window)) return false;
  std::shared_ptr<IAccessible> root;
  if (p.accessibility.AccessibleObjectFromWindow(window, win::OBJID_CLIENT, root) != kS_OK || !root) return false;
  return FindAccName(p, window, root, name);
}

bool FindAccName(Platform& p, HWnd window, const std::shared_ptr<IAccessible>& object, const Text& name) {
  return object && FindAccNameBelow(p, window, object, name, 1);
}

}  // namespace qv
