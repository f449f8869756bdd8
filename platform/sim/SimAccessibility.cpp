#include "platform/sim/SimAccessibility.h"

#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel::sim {

std::shared_ptr<SimAccNode> SimAccNode::Object(std::int32_t role, std::optional<Text> name,
                                               std::vector<std::shared_ptr<SimAccNode>> children) {
  auto n = std::make_shared<SimAccNode>();
  n->role = role;
  n->name = std::move(name);
  n->hasObject = true;
  n->children = std::move(children);
  return n;
}

std::shared_ptr<SimAccNode> SimAccNode::Simple(std::int32_t role, std::optional<Text> name) {
  auto n = std::make_shared<SimAccNode>();
  n->role = role;
  n->name = std::move(name);
  return n;
}

void ServeObjectChildrenById(SimAccNode& tree) {
  tree.objectChildrenById = true;
  for (const auto& c : tree.children) ServeObjectChildrenById(*c);
}

void SimCallCounter::Count(const char* method) {
  std::function<void(const char*)> before;
  {
    std::lock_guard lock(mutex_);
    ++counts_[method];
    before = before_;
  }
  if (before) before(method);
}

std::map<std::string, int> SimCallCounter::Snapshot() {
  std::lock_guard lock(mutex_);
  return counts_;
}

int SimCallCounter::Total() {
  std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [name, n] : counts_) total += n;
  return total;
}

void SimCallCounter::Reset() {
  std::lock_guard lock(mutex_);
  counts_.clear();
}

void SimCallCounter::SetBeforeCall(std::function<void(const char*)> hook) {
  std::lock_guard lock(mutex_);
  before_ = std::move(hook);
}

namespace {

class SimEnum : public IEnumVariant {
 public:
  SimEnum(std::vector<Variant> items, std::shared_ptr<std::size_t> position, std::shared_ptr<SimCallCounter> counter)
      : items_(std::move(items)), position_(std::move(position)), counter_(std::move(counter)) {}

  HResult Reset() override {
    counter_->Count("Reset");
    Position() = 0;
    return kS_OK;
  }
  HResult Next(std::uint32_t count, std::vector<Variant>& out, std::uint32_t& fetched) override {
    counter_->Count("Next");
    out.clear();
    while (out.size() < count && Position() < items_.size()) out.push_back(items_[Position()++]);
    fetched = static_cast<std::uint32_t>(out.size());
    return fetched == count ? kS_OK : kS_FALSE;
  }
  HResult Skip(std::uint32_t count) override {
    counter_->Count("Skip");
    Position() += count;
    if (Position() > items_.size()) {
      Position() = items_.size();
      return kS_FALSE;
    }
    return kS_OK;
  }

 private:
  std::size_t& Position() { return *position_; }

  std::vector<Variant> items_;
  std::shared_ptr<std::size_t> position_;
  std::shared_ptr<SimCallCounter> counter_;
};

class SimApartment : public IComApartment {
 public:
  SimApartment(std::atomic<int>& joined, std::atomic<int>& left) : left_(left) { ++joined; }
  ~SimApartment() override { ++left_; }
  bool Joined() const override { return true; }

 private:
  std::atomic<int>& left_;
};

}  // namespace

std::shared_ptr<SimAccObject> SimAccObject::ObjectFor(const std::shared_ptr<SimAccNode>& node) {
  // The same child object on every request, as a COM server hands out one identity.
  std::lock_guard lock(cacheMutex_);
  auto& slot = childObjects_[node.get()];
  if (!slot) slot = std::make_shared<SimAccObject>(node, counter_);
  return slot;
}

std::shared_ptr<IEnumVariant> SimAccObject::QueryEnumVariant() {
  if (!node_->hasEnumerator) return nullptr;
  std::vector<Variant> items;
  for (std::size_t i = 0; i < node_->children.size(); ++i) {
    const auto& c = node_->children[i];
    items.push_back(c->hasObject && !node_->objectChildrenById ? Variant::Dispatch(ObjectFor(c))
                                                               : Variant::I4(static_cast<std::int32_t>(i + 1)));
  }
  auto position = node_->enumeratorKeepsPosition ? enumeratorPosition_ : std::make_shared<std::size_t>(0);
  return std::make_shared<SimEnum>(std::move(items), std::move(position), counter_);
}

SimAccNode* SimAccObject::Target(const Variant& child) {
  if (child.type != Variant::Type::I4) return nullptr;
  if (child.i4 == 0) return node_.get();
  if (child.i4 < 0 || static_cast<std::size_t>(child.i4) > node_->children.size()) return nullptr;
  SimAccNode* n = node_->children[static_cast<std::size_t>(child.i4) - 1].get();
  return n->hasObject && node_->objectChildrenById ? nullptr : n;
}

HResult SimAccObject::get_accName(const Variant& child, std::optional<Text>& out) {
  counter_->Count("get_accName");
  out.reset();
  SimAccNode* n = Target(child);
  if (!n) return kE_INVALIDARG;
  if (n->nameResult != kS_OK) return n->nameResult;
  if (!n->name) return kS_FALSE;
  out = n->name;
  return kS_OK;
}

HResult SimAccObject::get_accRole(const Variant& child, Variant& out) {
  counter_->Count("get_accRole");
  out = Variant::Empty();
  SimAccNode* n = Target(child);
  if (!n) return kE_INVALIDARG;
  if (n->roleResult != kS_OK) return n->roleResult;
  out = Variant::I4(n->role);
  return kS_OK;
}

HResult SimAccObject::get_accState(const Variant& child, Variant& out) {
  counter_->Count("get_accState");
  out = Variant::Empty();
  SimAccNode* n = Target(child);
  if (!n) return kE_INVALIDARG;
  out = Variant::I4(n->state);
  return kS_OK;
}

HResult SimAccObject::ExtraText(const char* method, const Variant& child, std::optional<Text>& out) {
  counter_->Count(method);
  out.reset();
  if (!Target(child)) return kE_INVALIDARG;
  auto it = extras_.find(method);
  if (it == extras_.end()) return kDISP_E_MEMBERNOTFOUND;
  out = it->second.text;
  return it->second.result;
}

HResult SimAccObject::get_accValue(const Variant& c, std::optional<Text>& o) { return ExtraText("get_accValue", c, o); }
HResult SimAccObject::get_accDescription(const Variant& c, std::optional<Text>& o) {
  return ExtraText("get_accDescription", c, o);
}
HResult SimAccObject::get_accHelp(const Variant& c, std::optional<Text>& o) { return ExtraText("get_accHelp", c, o); }
HResult SimAccObject::get_accKeyboardShortcut(const Variant& c, std::optional<Text>& o) {
  return ExtraText("get_accKeyboardShortcut", c, o);
}
HResult SimAccObject::get_accDefaultAction(const Variant& c, std::optional<Text>& o) {
  return ExtraText("get_accDefaultAction", c, o);
}

HResult SimAccObject::get_accHelpTopic(std::optional<Text>& helpFile, const Variant& child, std::int32_t& topic) {
  topic = 0;
  const HResult hr = ExtraText("get_accHelpTopic", child, helpFile);
  if (auto it = extras_.find("get_accHelpTopic"); it != extras_.end()) topic = it->second.value.i4;
  return hr;
}

HResult SimAccObject::get_accFocus(Variant& out) {
  counter_->Count("get_accFocus");
  auto it = extras_.find("get_accFocus");
  if (it == extras_.end()) {
    out = Variant::Empty();
    return kS_FALSE;
  }
  out = it->second.value;
  return it->second.result;
}

HResult SimAccObject::get_accSelection(Variant& out) {
  counter_->Count("get_accSelection");
  auto it = extras_.find("get_accSelection");
  if (it == extras_.end()) {
    out = Variant::Empty();
    return kS_FALSE;
  }
  out = it->second.value;
  return it->second.result;
}

HResult SimAccObject::get_accChildCount(std::int32_t& count) {
  counter_->Count("get_accChildCount");
  count = node_->reportedChildCount.value_or(static_cast<std::int32_t>(node_->children.size()));
  return kS_OK;
}

HResult SimAccObject::get_accChild(const Variant& child, std::shared_ptr<IComObject>& out) {
  counter_->Count("get_accChild");
  out.reset();
  if (child.type != Variant::Type::I4 || child.i4 < 1 ||
      static_cast<std::size_t>(child.i4) > node_->children.size())
    return kE_INVALIDARG;
  const auto& c = node_->children[static_cast<std::size_t>(child.i4) - 1];
  if (!c->hasObject) return kS_FALSE;
  out = ObjectFor(c);
  return kS_OK;
}

HResult SimAccObject::accLocation(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                                  const Variant& child) {
  counter_->Count("accLocation");
  left = top = width = height = 0;
  SimAccNode* n = Target(child);
  if (!n) return kE_INVALIDARG;
  if (n->locationResult != kS_OK) return n->locationResult;
  left = n->location.left;
  top = n->location.top;
  width = n->location.Width();
  height = n->location.Height();
  return kS_OK;
}

std::shared_ptr<SimAccObject> SimAccessibility::SetTree(HWnd window, std::shared_ptr<SimAccNode> root) {
  root->hasObject = true;
  auto obj = std::make_shared<SimAccObject>(std::move(root), counter_);
  std::lock_guard lock(mutex_);
  trees_[window] = obj;
  return obj;
}

void SimAccessibility::RemoveTree(HWnd window) {
  std::lock_guard lock(mutex_);
  trees_.erase(window);
}

HResult SimAccessibility::AccessibleObjectFromWindow(HWnd window, std::int32_t objectId,
                                                     std::shared_ptr<IAccessible>& out) {
  std::lock_guard lock(mutex_);
  out.reset();
  auto it = trees_.find(window);
  if (it == trees_.end() || objectId != win::OBJID_CLIENT) return kE_FAIL;
  out = it->second;
  return kS_OK;
}

// As oleacc does it: the enumerator when the object has one, otherwise
// get_accChild for each position.
HResult SimAccessibility::AccessibleChildren(IAccessible& parent, std::int32_t start, std::int32_t count,
                                             std::vector<Variant>& out) {
  out.clear();
  if (count <= 0) return kS_OK;
  if (auto e = parent.QueryEnumVariant()) {
    e->Reset();
    if (start > 0) e->Skip(static_cast<std::uint32_t>(start));
    std::uint32_t fetched = 0;
    e->Next(static_cast<std::uint32_t>(count), out, fetched);
    return fetched == static_cast<std::uint32_t>(count) ? kS_OK : kS_FALSE;
  }
  for (std::int32_t i = start + 1; i <= start + count; ++i) {
    std::shared_ptr<IComObject> obj;
    if (parent.get_accChild(Variant::I4(i), obj) == kS_OK && obj)
      out.push_back(Variant::Dispatch(obj));
    else
      out.push_back(Variant::I4(i));
  }
  return kS_OK;
}

void SimAccessibility::SetRoleTexts(std::map<std::uint32_t, Text> texts, Text unknown) {
  std::lock_guard lock(mutex_);
  roleTexts_.emplace(std::move(texts), std::move(unknown));
}

// The role and state texts of a Chinese Windows, unless set otherwise.
Text SimAccessibility::GetRoleText(std::uint32_t role) {
  {
    std::lock_guard lock(mutex_);
    if (roleTexts_) {
      auto it = roleTexts_->first.find(role);
      return it == roleTexts_->first.end() ? roleTexts_->second : it->second;
    }
  }
  static const std::map<std::uint32_t, Text> texts = {
      {9, u"窗口"},       {10, u"客户端"},   {20, u"组合"},   {30, u"链接"},     {33, u"列表"},
      {34, u"列表项目"},  {41, u"静态文本"}, {42, u"可编辑文本"}, {43, u"按下按钮"}, {46, u"组合框"},
  };
  auto it = texts.find(role);
  return it == texts.end() ? u"未知对象" : it->second;
}

Text SimAccessibility::GetStateText(std::uint32_t stateBit) {
  static const std::map<std::uint32_t, Text> texts = {
      {0x1, u"不可用"},   {0x2, u"已选定"}, {0x4, u"已按下"},   {0x8, u"已选中"},
      {0x4000, u"不可见"}, {0x100000, u"可获得焦点"}, {0x200000, u"可选择"},
  };
  auto it = texts.find(stateBit);
  return it == texts.end() ? u"状态" + IntToText(stateBit) : it->second;
}

std::unique_ptr<IComApartment> SimAccessibility::JoinMultithreadedApartment() {
  return std::make_unique<SimApartment>(joined_, left_);
}

}  // namespace quorvel::sim
