/*
 * Runs the offer walk over a window's accessible tree and collects the controls it reports, either
 * with their positions or by action and name alone. Both walks first check that the window
 * answers, since they then make many calls into the client. FindControl picks one entry from a
 * list already located and asks the client nothing.
 */
#include "core/discovery/OfferLocator.h"

#include "core/discovery/OfferWalk.h"
#include "platform/WindowSpace.h"
#include "platform/Primitives.h"
#include "platform/WinConst.h"

namespace quorvel {

std::vector<LocatedControl> LocateOfferControls(Platform& p, RoleTextCache& roleTexts, HWnd window) {
  std::vector<LocatedControl> found;
  const std::optional<WindowSpace> space = MeasureWindowSpace(p, window);
  if (!space || !WindowAnswers(p, window)) return found;
  const Rect& frame = space->rect;
  std::shared_ptr<IAccessible> root;
  if (p.accessibility.AccessibleObjectFromWindow(window, win::OBJID_CLIENT, root) != kS_OK || !root) return found;
  OfferWalk walk(p.accessibility, roleTexts, [&](const AccElement& control, const Text& name, const Text& action) {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    // Screen coordinates become window-relative: a control at left 740 in a window at left 700
    // gets x 40.
    if (control.object->accLocation(left, top, width, height, control.child) == kS_OK)
      found.push_back({action, name, {left - frame.left, top - frame.top}});
    return false;  // every control, not only the first of a level
  });
  walk.Run(root, GetAccChildCount(*root), 1, 0, Text{});
  return found;
}

std::optional<std::vector<ShownOffer>> ListShownOffers(Platform& p, RoleTextCache& roleTexts, HWnd window) {
  if (!p.desktop.IsWindow(window) || !WindowAnswers(p, window)) return std::nullopt;
  std::shared_ptr<IAccessible> root;
  if (p.accessibility.AccessibleObjectFromWindow(window, win::OBJID_CLIENT, root) != kS_OK || !root)
    return std::nullopt;
  std::vector<ShownOffer> shown;
  OfferWalk walk(p.accessibility, roleTexts, [&](const AccElement&, const Text& name, const Text& action) {
    shown.push_back({action, name});
    return false;  // every control, not only the first of a level
  });
  walk.Run(root, GetAccChildCount(*root), 1, 0, Text{});
  // A partial list would make offers not yet reached look gone, so none is returned.
  if (walk.CutShort()) return std::nullopt;
  return shown;
}

std::optional<Point> FindControl(const std::vector<LocatedControl>& controls, const Text& action, const Text& name,
                                 int skip) {
  for (const auto& c : controls) {
    if (c.action != action || c.name != name) continue;
    // Only matching controls count down skip: with skip 1 the first match lowers it to 0 and the
    // second is returned.
    if (skip-- == 0) return c.at;
  }
  return std::nullopt;
}

}  // namespace quorvel
