#pragma once
// Accessible trees as the client serves them: elements with a name, a role, a
// location, and either an object of their own or a simple child id. Every call
// is counted by method, so walks can be compared by how often they ask.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/IAccessibility.h"

namespace quorvel::sim {

struct SimAccNode {
  std::optional<Text> name;      // none: the name call answers S_FALSE
  HResult nameResult = kS_OK;    // anything else: the name call fails with it
  std::int32_t role = 0;
  HResult roleResult = kS_OK;
  std::int32_t state = 0;
  Rect location;                 // screen coordinates (left, top, right, bottom)
  HResult locationResult = kS_OK;
  bool hasObject = false;        // an object of its own, or a simple child id of its parent
  bool hasEnumerator = true;     // offers IEnumVARIANT (objects only)
  // Its enumeration yields every child by number, objects included: a child
  // object is then reached through get_accChild only, and this node does not
  // answer for it by number, as a server that hands out a child object leaves
  // that child to the object.
  bool objectChildrenById = false;
  // Its enumerator is the object itself, as some servers answer for
  // IEnumVARIANT: every user shares one position, left where the last one
  // stopped, instead of each getting a fresh enumerator at the first child.
  bool enumeratorKeepsPosition = false;
  std::optional<std::int32_t> reportedChildCount;  // lie about the count
  std::vector<std::shared_ptr<SimAccNode>> children;

  // Builders for compact test trees.
  static std::shared_ptr<SimAccNode> Object(std::int32_t role, std::optional<Text> name,
                                            std::vector<std::shared_ptr<SimAccNode>> children = {});
  static std::shared_ptr<SimAccNode> Simple(std::int32_t role, std::optional<Text> name);
};

// Serves every object of the tree as objectChildrenById says.
void ServeObjectChildrenById(SimAccNode& tree);

// Calls served, by method name ("get_accName", "Next", ...).
class SimCallCounter {
 public:
  void Count(const char* method);
  std::map<std::string, int> Snapshot();
  int Total();
  void Reset();
  // Runs before every counted call (a slow or hung client).
  void SetBeforeCall(std::function<void(const char*)> hook);

 private:
  std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::function<void(const char*)> before_;
};

class SimAccObject : public IAccessible, public std::enable_shared_from_this<SimAccObject> {
 public:
  SimAccObject(std::shared_ptr<SimAccNode> node, std::shared_ptr<SimCallCounter> counter)
      : node_(std::move(node)), counter_(std::move(counter)) {}

  const std::shared_ptr<SimAccNode>& Node() const { return node_; }

  std::shared_ptr<IAccessible> QueryAccessible() override { return shared_from_this(); }
  std::shared_ptr<IEnumVariant> QueryEnumVariant() override;

  HResult get_accName(const Variant& child, std::optional<Text>& out) override;
  HResult get_accValue(const Variant& child, std::optional<Text>& out) override;
  HResult get_accDescription(const Variant& child, std::optional<Text>& out) override;
  HResult get_accRole(const Variant& child, Variant& out) override;
  HResult get_accState(const Variant& child, Variant& out) override;
  HResult get_accHelp(const Variant& child, std::optional<Text>& out) override;
  HResult get_accHelpTopic(std::optional<Text>& helpFile, const Variant& child, std::int32_t& topic) override;
  HResult get_accKeyboardShortcut(const Variant& child, std::optional<Text>& out) override;
  HResult get_accFocus(Variant& out) override;
  HResult get_accSelection(Variant& out) override;
  HResult get_accDefaultAction(const Variant& child, std::optional<Text>& out) override;
  HResult get_accChildCount(std::int32_t& count) override;
  HResult get_accChild(const Variant& child, std::shared_ptr<IComObject>& out) override;
  HResult accLocation(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                      const Variant& child) override;

  // Answers for the less used properties, keyed by method name.
  struct Extra {
    HResult result = kS_OK;
    std::optional<Text> text;
    Variant value;
  };
  void SetExtra(const std::string& method, Extra extra) { extras_[method] = std::move(extra); }

 private:
  // The element a child id names: the node itself for 0, its n-th child otherwise.
  SimAccNode* Target(const Variant& child);
  std::shared_ptr<SimAccObject> ObjectFor(const std::shared_ptr<SimAccNode>& node);
  HResult ExtraText(const char* method, const Variant& child, std::optional<Text>& out);

  std::shared_ptr<SimAccNode> node_;
  std::shared_ptr<SimCallCounter> counter_;
  std::map<std::string, Extra> extras_;
  std::mutex cacheMutex_;
  std::map<const SimAccNode*, std::shared_ptr<SimAccObject>> childObjects_;
  std::shared_ptr<std::size_t> enumeratorPosition_ = std::make_shared<std::size_t>(0);
};

class SimAccessibility : public IAccessibility {
 public:
  SimAccessibility() : counter_(std::make_shared<SimCallCounter>()) {}

  // The tree that AccessibleObjectFromWindow(window, OBJID_CLIENT) serves.
  std::shared_ptr<SimAccObject> SetTree(HWnd window, std::shared_ptr<SimAccNode> root);
  void RemoveTree(HWnd window);
  SimCallCounter& Calls() { return *counter_; }
  int ApartmentsJoined() const { return joined_.load(); }
  int ApartmentsLeft() const { return left_.load(); }
  // The role texts of a system in another display language, in place of the
  // Chinese ones; a role not given reads as that system's unknown object.
  void SetRoleTexts(std::map<std::uint32_t, Text> texts, Text unknown);

  HResult AccessibleObjectFromWindow(HWnd window, std::int32_t objectId, std::shared_ptr<IAccessible>& out) override;
  HResult AccessibleChildren(IAccessible& parent, std::int32_t start, std::int32_t count,
                             std::vector<Variant>& out) override;
  Text GetRoleText(std::uint32_t role) override;
  Text GetStateText(std::uint32_t stateBit) override;
  std::unique_ptr<IComApartment> JoinMultithreadedApartment() override;

 private:
  std::shared_ptr<SimCallCounter> counter_;
  std::mutex mutex_;
  std::map<HWnd, std::shared_ptr<SimAccObject>> trees_;
  std::optional<std::pair<std::map<std::uint32_t, Text>, Text>> roleTexts_;
  std::atomic<int> joined_{0};
  std::atomic<int> left_{0};
};

}  // namespace quorvel::sim
