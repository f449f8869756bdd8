#include "Model.h"

#include <oleacc.h>

#include <algorithm>
#include <functional>

namespace fakeqq {
namespace {

constexpr int kRowHeight = 22;
constexpr int kRowPitch = 26;
constexpr int kIndent = 16;
constexpr int kMargin = 8;

// Rows in tree order, indented by depth. Unless the relayout fault asks for a
// list that closes up, positions never move afterwards, so a point read from
// the tree stays valid while other offers come and go.
void Layout(Node& n, int depth, int& row, int width) {
  for (auto& c : n.children) {
    int x = kMargin + kIndent * depth;
    int w = std::max(40, width - x - kMargin);
    if (c->rect.right == 0 && c->rect.bottom == 0) {
      c->rect = RECT{x, kMargin + kRowPitch * row, x + w, kMargin + kRowPitch * row + kRowHeight};
    }
    ++row;
    Layout(*c, depth + 1, row, width);
  }
}

// The offer a control accepts when the scenario does not say: the list item
// met last on the way to it, as an earlier sibling or an enclosing element.
std::shared_ptr<Node> MakeNode(const NodePlan& s, Node* parent, ClientWindow* w, bool inMsgView,
                               std::wstring& lastItem) {
  auto n = std::make_shared<Node>();
  n->role = s.role;
  n->hasName = s.hasName;
  n->name = s.name;
  n->object = s.object;
  n->parent = parent;
  n->window = w;
  n->inMsgView = inMsgView || (s.hasName && s.name == kMsgView);
  if (s.rect) {
    const auto& r = *s.rect;
    n->rect = RECT{r[0], r[1], r[0] + r[2], r[1] + r[3]};
  }
  if (s.role == ROLE_SYSTEM_LISTITEM && s.hasName) lastItem = s.name;
  n->offer = s.offer.empty() ? lastItem : s.offer;
  std::wstring inner = lastItem;  // what a deeper level learns does not come back up
  for (const auto& c : s.children) {
    n->children.push_back(MakeNode(c, n.get(), w, n->inMsgView, inner));
    n->children.back()->order = static_cast<int>(n->children.size()) - 1;
  }
  n->appearMs = s.appearMs;
  n->appearOnClick = s.appearOnClick;
  n->leaveOnClick = s.leaveOnClick;
  return n;
}

// The entries of list that belong to window w, taken out of it in order.
std::vector<std::shared_ptr<Node>> TakeEntriesOf(std::vector<std::shared_ptr<Node>>& list, const ClientWindow& w) {
  std::vector<std::shared_ptr<Node>> taken;
  std::erase_if(list, [&](const std::shared_ptr<Node>& n) {
    if (n->window != &w) return false;
    taken.push_back(n);
    return true;
  });
  return taken;
}

}  // namespace

std::wstring Node::Action() const {
  if (removed || !hasName || (role != ROLE_SYSTEM_PUSHBUTTON && role != ROLE_SYSTEM_STATICTEXT)) return {};
  if (name == kSaveAs || name == kContinue) return name;
  return {};
}

Model& Model::Get() {
  static Model instance;
  return instance;
}

void Model::Build(const Scenario& s) {
  std::lock_guard lock(mutex);
  scenario = s;
  windows.clear();
  for (size_t i = 0; i < s.windows.size(); ++i) {
    auto w = std::make_unique<ClientWindow>();
    w->index = static_cast<int>(i);
    w->plan = s.windows[i];
    w->root = std::make_shared<Node>();
    w->root->role = ROLE_SYSTEM_CLIENT;
    w->root->hasName = true;
    w->root->name = w->plan.title;
    w->root->object = true;
    w->root->window = w.get();
    w->root->rect = RECT{0, 0, w->plan.width, w->plan.height};
    std::wstring lastItem;
    for (const auto& c : w->plan.tree) {
      w->root->children.push_back(MakeNode(c, w->root.get(), w.get(), false, lastItem));
      w->root->children.back()->order = static_cast<int>(w->root->children.size()) - 1;
    }
    int row = 0;
    Layout(*w->root, 0, row, w->plan.width);
    // Laid out with the rest, so a late element takes its own row when it comes.
    std::function<void(Node&)> detach = [&](Node& n) {
      for (auto it = n.children.begin(); it != n.children.end();) {
        if ((*it)->appearMs > 0 || (*it)->appearOnClick) {
          ((*it)->appearOnClick ? onClick_ : late_).push_back(*it);
          it = n.children.erase(it);
        } else {
          if ((*it)->leaveOnClick) leaveOnClick_.push_back(*it);
          detach(**it);
          ++it;
        }
      }
    };
    detach(*w->root);
    windows.push_back(std::move(w));
  }
}

ClientWindow* Model::ByHandle(HWND hwnd) {
  for (auto& w : windows)
    if (w->hwnd == hwnd) return w.get();
  return nullptr;
}

std::shared_ptr<Node> Model::HitTestLocked(ClientWindow& w, POINT pt) {
  std::shared_ptr<Node> hit;
  std::function<void(const std::shared_ptr<Node>&)> visit = [&](const std::shared_ptr<Node>& n) {
    for (const auto& c : n->children) {
      if ((!c->Action().empty() || c->cancels != 0) && PtInRect(&c->rect, pt)) hit = c;
      visit(c);
    }
  };
  visit(w.root);
  return hit;
}

std::vector<std::shared_ptr<Node>> Model::PendingControlsLocked(ClientWindow& w) {
  std::vector<std::shared_ptr<Node>> out;
  std::function<void(const std::shared_ptr<Node>&)> visit = [&](const std::shared_ptr<Node>& n) {
    for (const auto& c : n->children) {
      if (!c->Action().empty() && !c->inMsgView) out.push_back(c);
      visit(c);
    }
  };
  visit(w.root);
  return out;
}

void Model::RemoveLocked(const std::shared_ptr<Node>& element) {
  const std::shared_ptr<Node> n = element;  // the caller's may be the one erased below
  if (n->removed) return;
  // The band the element and its subtree took, with the gap below its last row.
  LONG bottom = n->rect.bottom;
  std::function<void(Node&)> mark = [&](Node& x) {
    x.removed = true;
    bottom = std::max(bottom, x.rect.bottom);
    for (auto& c : x.children) mark(*c);
  };
  mark(*n);
  if (n->parent != nullptr) {
    auto& sib = n->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
  }
  if (!scenario.faults.relayout || n->window == nullptr) return;
  const LONG height = bottom - n->rect.top + (kRowPitch - kRowHeight);
  std::function<void(Node&)> closeUp = [&](Node& x) {
    for (auto& c : x.children) {
      if (c->rect.top >= bottom) OffsetRect(&c->rect, 0, -height);
      closeUp(*c);
    }
  };
  closeUp(*n->window->root);
}

void Model::ReplaceLocked(const std::shared_ptr<Node>& element, const std::shared_ptr<Node>& with) {
  const std::shared_ptr<Node> old = element;  // the caller's may be the one replaced below
  with->parent = old->parent;
  with->window = old->window;
  with->inMsgView = old->inMsgView;
  with->rect = old->rect;
  std::function<void(Node&)> mark = [&](Node& x) {
    x.removed = true;
    for (auto& c : x.children) mark(*c);
  };
  mark(*old);
  if (old->parent != nullptr) std::replace(old->parent->children.begin(), old->parent->children.end(), old, with);
}

void Model::RemoveNamedLocked(ClientWindow& w, const std::wstring& name) {
  std::vector<std::shared_ptr<Node>> doomed;
  std::function<void(const std::shared_ptr<Node>&)> visit = [&](const std::shared_ptr<Node>& n) {
    for (const auto& c : n->children) {
      if (c->inMsgView) continue;
      if (c->hasName && c->name == name) {
        doomed.push_back(c);
        continue;
      }
      visit(c);
    }
  };
  visit(w.root);
  for (const auto& n : doomed) RemoveLocked(n);
}

void Model::AppearLocked(const std::shared_ptr<Node>& n) {
  if (n->parent == nullptr || n->parent->removed) return;
  auto& sib = n->parent->children;
  auto at = std::find_if(sib.begin(), sib.end(), [&](const auto& c) { return c->order > n->order; });
  sib.insert(at, n);
}

std::vector<std::shared_ptr<Node>> Model::AppearOnClickLocked(ClientWindow& w) {
  std::vector<std::shared_ptr<Node>> shown = TakeEntriesOf(onClick_, w);
  for (const auto& n : shown) AppearLocked(n);
  return shown;
}

std::vector<std::shared_ptr<Node>> Model::LeaveOnClickLocked(ClientWindow& w) {
  std::vector<std::shared_ptr<Node>> gone;
  for (const auto& n : TakeEntriesOf(leaveOnClick_, w)) {
    if (n->removed) continue;  // an earlier one took it with its subtree
    RemoveLocked(n);
    gone.push_back(n);
  }
  return gone;
}

int Model::ElementCount() {
  std::lock_guard lock(mutex);
  int count = 0;
  std::function<void(const Node&)> visit = [&](const Node& n) {
    for (const auto& c : n.children) {
      ++count;
      visit(*c);
    }
  };
  for (const auto& w : windows) visit(*w->root);
  return count;
}

RECT ScreenRect(const Node& n) {
  RECT win{};
  if (n.window != nullptr) GetWindowRect(n.window->hwnd, &win);
  return RECT{win.left + n.rect.left, win.top + n.rect.top, win.left + n.rect.right,
              win.top + n.rect.bottom};
}

}  // namespace fakeqq
