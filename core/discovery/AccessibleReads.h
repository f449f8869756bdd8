#pragma once
// Reading the client's accessible elements. Every read yields text, never an
// error: a failed call becomes one of the fixed texts below, and the walks
// treat those texts as ordinary names.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/IAccessibility.h"

namespace quorvel {

// What a read yields when the client gives no value.
inline constexpr char16_t kAccNoName[] = u"Vide [FALSE]";                            // S_FALSE
inline constexpr char16_t kAccNotSupported[] = u"objet ne supporte pas cette propri?";  // DISP_E_MEMBERNOTFOUND
inline constexpr char16_t kAccBadArgument[] = u"Error Argument";                      // E_INVALIDARG
inline constexpr char16_t kAccUnknownError[] = u"Error inconnue";                     // anything else

// The standard MSAA property numbers (DISPID_ACC_*).
enum AccProperty : std::int32_t {
  DISPID_ACC_NAME = -5003,
  DISPID_ACC_VALUE = -5004,
  DISPID_ACC_DESCRIPTION = -5005,
  DISPID_ACC_ROLE = -5006,
  DISPID_ACC_STATE = -5007,
  DISPID_ACC_HELP = -5008,
  DISPID_ACC_HELPTOPIC = -5009,
  DISPID_ACC_KEYBOARDSHORTCUT = -5010,
  DISPID_ACC_FOCUS = -5011,
  DISPID_ACC_SELECTION = -5012,
  DISPID_ACC_DEFAULTACTION = -5013,
};

// An element: an object and a child id (CHILDID_SELF for the object itself,
// n for its n-th simple child).
struct AccElement {
  std::shared_ptr<IAccessible> object;
  Variant child;
};

// One child as the walks see it. object is the child's own object when it has
// one, so it can be walked into.
struct AccChild {
  AccElement element;
  bool hasObject = false;
};

// A tree deeper than this is taken to lead back into itself: the walks go no
// further down. The client's chat windows are far shallower.
inline constexpr std::int32_t kMaxAccTreeDepth = 64;

// A child count above this is a client's error or a lie: no chat window has so
// many children at one level (a full group's member list has 3000). The walks
// take no more, so a lying count costs neither memory nor time.
inline constexpr std::int32_t kMaxAccChildren = 5000;

// Children one walk of a window may take from the client, counted as each
// level announces them. A tree that leads back into itself, or shares
// subtrees level after level, is bounded by depth alone only after
// exponentially many calls; this bound ends such a walk within a fraction of
// a second, with what it found so far. A chat window has a few hundred
// elements outside its message view.
inline constexpr int kMaxAccWalkElements = 20000;

class AccWalkBudget {
 public:
  // Takes a level of count children; false, and nothing left for the rest of
  // the walk, when they do not fit.
  bool Take(std::int32_t count) {
    if (count > left_) {
      left_ = 0;
      return false;
    }
    left_ -= count > 0 ? count : 0;
    return true;
  }
  bool Spent() const { return left_ == 0; }

 private:
  int left_ = kMaxAccWalkElements;
};

// Makes the one call that dispId selects and sets text from its result; a
// dispId outside -5013 ... -5003 makes no call and leaves text as it was.
void GetAccProperty(IAccessibility& acc, std::int32_t dispId, IAccessible& object, const Variant& child, Text& text);

void GetAccName(IAccessibility& acc, IAccessible& object, const Variant& child, Text& text);
void GetAccRoleText(IAccessibility& acc, IAccessible& object, const Variant& child, Text& text);
// The role number, 0 whenever the client does not give one as an integer.
std::int32_t GetAccRole(IAccessible& object, const Variant& child);

Text RoleToText(IAccessibility& acc, std::int32_t role);
// The texts of the set bits 2^0 ... 2^28, joined by " -- ".
Text StateBitsToText(IAccessibility& acc, std::int32_t state);
// Both leave text alone for a result type they do not describe.
void FocusToText(const Variant& focus, Text& text);
void SelectionToText(const Variant& selection, Text& text);

// Role texts come from the system, not from the client, and never change while
// the program runs, so each role number is asked for once per process.
class RoleTextCache {
 public:
  Text Get(IAccessibility& acc, std::int32_t role);
  std::size_t Size();

 private:
  std::mutex mutex_;
  std::map<std::int32_t, Text> texts_;
};

// The role number and the role text of an element from a single get_accRole:
// the same answers GetAccRole and GetAccRoleText give, at half the calls.
struct AccRole {
  std::int32_t number = 0;
  Text text;
};
AccRole ReadAccRole(IAccessibility& acc, RoleTextCache& texts, IAccessible& object, const Variant& child);

// get_accChildCount; 0 when the call fails, at most kMaxAccChildren.
std::int32_t GetAccChildCount(IAccessible& parent);

// The first count children of parent, fetched from its enumerator in one
// Next (Reset and Next again when the enumerator had been used), or by number
// when it has none, and handed to visit one at a time, in order, until visit
// returns false. A child given as an object is that object with
// CHILDID_SELF. A child given by its number may still be an object of its
// own, unless the enumeration gave other children as objects: the parent is
// asked with get_accChild, and a child that gives an object is that object
// with CHILDID_SELF, any other child is (parent, its child id). The question
// is asked as the child is handed on, so the children after the one a walk
// stops at cost nothing. A parent that delivers fewer children than count
// yields only those it delivered.
void EnumAccChildren(IAccessibility& acc, const std::shared_ptr<IAccessible>& parent, std::int32_t count,
                     const std::function<bool(const AccChild&)>& visit);
// All of them at once.
std::vector<AccChild> EnumAccChildren(IAccessibility& acc, const std::shared_ptr<IAccessible>& parent,
                                      std::int32_t count);
// The same, with the count read from the parent first.
std::vector<AccChild> EnumAccChildren(IAccessibility& acc, const std::shared_ptr<IAccessible>& parent);

}  // namespace quorvel
