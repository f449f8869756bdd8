#pragma once
// The offer walk as first written, call for call: an enumerator with Reset
// and one Next per child, get_accChild for every numbered child, and separate
// role reads for the role text and the role number. It is the yardstick the
// program's walk is measured against, for its calls and for what it finds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/discovery/AccessibleReads.h"
#include "platform/Platform.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel::bench {

struct FoundOffer {
  Text file;
  Text action;
  Point point;
  bool operator==(const FoundOffer&) const = default;
};

class LiteralWalk {
 public:
  explicit LiteralWalk(Platform& p, HWnd window) : p_(p), window_(window) {}

  std::vector<FoundOffer> Run() {
    std::shared_ptr<IAccessible> root;
    if (p_.accessibility.AccessibleObjectFromWindow(window_, win::OBJID_CLIENT, root) != kS_OK || !root) return {};
    SearchChildren(root, 1, 0, Text{});
    return offers_;
  }
  // Elements handed to the walk: each one had its name read.
  int ElementsVisited() const { return visited_; }

 private:
  using Visit = std::function<bool(const AccElement&, bool hasObject)>;

  static void EnumChildren(const std::shared_ptr<IAccessible>& parent, const Visit& visit) {
    auto enumerator = parent->QueryEnumVariant();
    if (enumerator) enumerator->Reset();
    std::int32_t count = 0;
    parent->get_accChildCount(count);
    Variant id;  // what Next leaves behind is not examined
    for (std::int32_t i = 1; i <= count; ++i) {
      if (enumerator) {
        std::vector<Variant> out;
        std::uint32_t fetched = 0;
        enumerator->Next(1, out, fetched);
        if (!out.empty()) id = out[0];
      } else {
        id = Variant::I4(i);
      }
      std::shared_ptr<IComObject> dispatch;
      if (id.type == Variant::Type::I4)
        parent->get_accChild(id, dispatch);
      else if (id.type == Variant::Type::Dispatch)
        dispatch = id.object;
      std::shared_ptr<IAccessible> object = dispatch ? dispatch->QueryAccessible() : nullptr;
      const bool go = object ? visit({object, Variant::I4(0)}, true) : visit({parent, id}, false);
      if (!go) return;
    }
  }

  void SearchChildren(const std::shared_ptr<IAccessible>& parent, int treeDepth, std::int32_t enclosingRole, Text offeredName) {
    EnumChildren(parent, [&](const AccElement& e, bool hasObject) {
      ++visited_;
      Text name;
      GetAccName(p_.accessibility, *e.object, e.child, name);
      if (name == qq::kMessageView || ContainsText(name, qq::kSearchBoxMark)) return true;
      if (name != kAccNoName) {
        Text roleText;
        GetAccRoleText(p_.accessibility, *e.object, e.child, roleText);
        const std::int32_t role = GetAccRole(*e.object, e.child);
        if (role == qq::kRoleListItem) {
          enclosingRole = qq::kRoleListItem;
          offeredName = name;
        }
        if (enclosingRole == qq::kRoleListItem && (role == qq::kRolePushButton || role == qq::kRoleStaticText) &&
            (name == qq::kActionSaveAs || name == qq::kActionContinue)) {
          Record(e, offeredName, name);
          return false;
        }
        if (roleText == qq::kLinkRoleText) return false;
      }
      if (hasObject) SearchChildren(e.object, treeDepth + 1, enclosingRole, offeredName);
      return true;
    });
  }

  void Record(const AccElement& e, const Text& offeredName, const Text& action) {
    Rect window;
    p_.desktop.GetWindowRect(window_, window);
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    e.object->accLocation(left, top, width, height, e.child);
    offers_.push_back({offeredName, action, {left - window.left, top - window.top}});
  }

  Platform& p_;
  HWnd window_;
  std::vector<FoundOffer> offers_;
  int visited_ = 0;
};

}  // namespace quorvel::bench
