#pragma once
// Where the offers' controls are now. The client lays its transfer list out
// again when an offer is accepted or a transfer ends, so a point read by the
// offer search can hold another control by the time it is clicked. The save
// stage looks again right before each click.
#include <optional>
#include <vector>

#include "core/discovery/AccessibleReads.h"
#include "platform/Platform.h"

namespace quorvel {

// One control that makes an offer, as the offer walk meets it.
struct LocatedControl {
  Text action;  // "另存为" or "继续接收"
  Text name;    // the file it offers
  Point at;     // its top-left corner, relative to the window's top-left corner
  bool operator==(const LocatedControl&) const = default;
};

// Every offer control of the window, in the order the offer walk meets them
// (going on past each, so controls side by side are all found); controls the
// client cannot place are left out. Empty when the window has no accessible
// object. Joins no apartment: call it on a thread that has.
std::vector<LocatedControl> LocateOfferControls(Platform& p, RoleTextCache& roleTexts, HWnd window);

// One offer as the client shows it, whether or not it can place its control.
struct ShownOffer {
  Text action;
  Text name;
  bool operator<(const ShownOffer& other) const {
    return action != other.action ? action < other.action : name < other.name;
  }
  bool operator==(const ShownOffer&) const = default;
};

// Every offer control the window shows, placed or not, in walk order; none
// when the window cannot be read or the walk ended at its budget, so that
// nobody takes a part of the list for all of it. Joins no apartment.
std::optional<std::vector<ShownOffer>> ListShownOffers(Platform& p, RoleTextCache& roleTexts, HWnd window);

// The control of this action and name that comes after skip others of the
// same action and name, if the client still shows it.
std::optional<Point> FindControl(const std::vector<LocatedControl>& controls, const Text& action, const Text& name,
                                 int skip);

}  // namespace quorvel
