/*
 * Answers accessibility calls from the client's model tree: an object wraps one node, and answers
 * about its parent or children may hand out further wrappers made on the spot. The IAccessible and
 * IEnumVARIANT methods start with Served, which counts the call and may delay or block it; those
 * that read the tree then take the model mutex and check the node before answering. Resolve,
 * ParentPtr, NewLocked and ChildCursor::Fetch take no lock and expect the caller to hold that
 * mutex. The tree, the scenario's faults and the counters are shared, while an enumeration
 * position belongs to one object.
 */
#include "AccObject.h"

#include <atomic>

#include "CallCounter.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

// Counts the call and applies the fault before any lock is taken, so a call
// that never returns holds nothing that the rest of the client needs.
struct Served {
  explicit Served(Method m) {
    // Counted before the fault, so a call that then hangs still shows in the totals.
    CallCounter::Get().Count(m);
    ApplyAccFault();
  }
};

// Accepts null, so get_accFocus and its like answer S_FALSE even without an out pointer.
void SetEmpty(VARIANT* v) {
  if (v != nullptr) VariantInit(v);
}

// Declared ahead of AccObject, whose Next calls it, and defined after it, because Fetch itself
// creates AccObjects.
class ChildCursor {
 public:
  // Fills up to count variants from the cursor on; returns how many.
  static ULONG Fetch(const std::shared_ptr<Node>& node, ULONG& cursor, ULONG count, VARIANT* out);
};

// One COM object over one node. The shared pointer keeps the node's memory valid after it leaves
// the tree, so methods test node_->removed rather than rely on the object's lifetime. Two wrappers
// of the same node have separate reference counts and cursors.
class AccObject final : public IAccessible, public IEnumVARIANT {
 public:
  explicit AccObject(std::shared_ptr<Node> node) : node_(std::move(node)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Both bases derive from IUnknown, so one path has to be picked. Using the IAccessible one
    // every time gives the same IUnknown pointer on each query, which COM uses to compare
    // identity.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
    } else if (riid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ is gone once the object deletes itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: the typed interface is all a caller uses.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n != nullptr) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
    Served s(Method::get_accParent);
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(Model::Get().mutex);
    if (node_->removed) return E_FAIL;
    // A root has no parent element: S_FALSE with a null pointer, not an error.
    if (node_->parent == nullptr) return S_FALSE;
    *out = NewLocked(ParentPtr());
    return *out != nullptr ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* out) override {
    Served s(Method::get_accChildCount);
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(Model::Get().mutex);
    if (node_->removed) return E_FAIL;
    *out = static_cast<long>(node_->children.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** out) override {
    Served s(Method::get_accChild);
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(Model::Get().mutex);
    if (node_->removed) return E_FAIL;
    // Ids count from 1: with three children, 1 to 3 pass, while 0 and 4 are refused. The sign is
    // tested before the cast to size_t, which would turn a negative id into a huge number.
    if (id.vt != VT_I4 || id.lVal < 1 || static_cast<size_t>(id.lVal) > node_->children.size())
      return E_INVALIDARG;
    const auto& child = node_->children[static_cast<size_t>(id.lVal - 1)];
    // A simple child has no object of its own; the caller asks this object about it by number. The
    // i4ObjectChildren fault is not consulted here, so children enumerated by number can still be
    // fetched as objects.
    if (!child->object) return S_FALSE;
    *out = static_cast<IAccessible*>(new AccObject(child));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* out) override {
    Served s(Method::get_accName);
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(Model::Get().mutex);
    const Node* n = Resolve(id);
    if (n == nullptr) return Missing(id);
    // No name and an empty name differ: the first gives S_FALSE and null, the second S_OK with an
    // empty string. The caller frees the returned string.
    if (!n->hasName) return S_FALSE;
    *out = SysAllocStringLen(n->name.data(), static_cast<UINT>(n->name.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* out) override {
    Served s(Method::get_accValue);
    return NoText(id, out);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* out) override {
    Served s(Method::get_accDescription);
    return NoText(id, out);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* out) override {
    Served s(Method::get_accRole);
    if (out == nullptr) return E_POINTER;
    // Emptied before the checks, so a failed call leaves VT_EMPTY behind.
    VariantInit(out);
    std::lock_guard lock(Model::Get().mutex);
    const Node* n = Resolve(id);
    if (n == nullptr) return Missing(id);
    out->vt = VT_I4;
    out->lVal = n->role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* out) override {
    Served s(Method::get_accState);
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    std::lock_guard lock(Model::Get().mutex);
    const Node* n = Resolve(id);
    if (n == nullptr) return Missing(id);
    out->vt = VT_I4;
    // Only an element with a non-empty action reports itself focusable; no other state is ever
    // set.
    out->lVal = n->Action().empty() ? 0 : STATE_SYSTEM_FOCUSABLE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* out) override {
    Served s(Method::get_accHelp);
    return NoText(id, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, long* topic) override {
    Served s(Method::get_accHelpTopic);
    if (topic != nullptr) *topic = 0;
    return NoText(id, file);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* out) override {
    Served s(Method::get_accKeyboardShortcut);
    return NoText(id, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    Served s(Method::get_accFocus);
    SetEmpty(out);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    Served s(Method::get_accSelection);
    SetEmpty(out);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* out) override {
    Served s(Method::get_accDefaultAction);
    return NoText(id, out);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override {
    Served s(Method::accSelect);
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT id) override {
    Served s(Method::accLocation);
    // All four pointers are checked before any is written, so E_POINTER leaves the caller's values
    // untouched.
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    *left = *top = *width = *height = 0;
    std::lock_guard lock(Model::Get().mutex);
    const Node* n = Resolve(id);
    if (n == nullptr) return Missing(id);
    // The rectangle holds edges, the caller wants sizes: left 100 and right 300 become left 100
    // and width 200.
    RECT r = ScreenRect(*n);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* out) override {
    Served s(Method::accNavigate);
    SetEmpty(out);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long, long, VARIANT* out) override {
    Served s(Method::accHitTest);
    SetEmpty(out);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override {
    Served s(Method::accDoDefaultAction);
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override {
    Served s(Method::put_accName);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override {
    Served s(Method::put_accValue);
    return E_NOTIMPL;
  }

  // IEnumVARIANT: children in order, objects as VT_DISPATCH, simple ones by
  // number; with i4_object_children every child by number.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    Served s(Method::Next);
    // A caller asking for a single item may leave out fetched, since the return code already says
    // whether it came.
    if (out == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    std::lock_guard lock(Model::Get().mutex);
    ULONG got = ChildCursor::Fetch(node_, cursor_, count, out);
    if (fetched != nullptr) *fetched = got;
    // With five children and the cursor at 3, a request for four yields two and S_FALSE, which
    // tells the caller the end was reached.
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    Served s(Method::Skip);
    std::lock_guard lock(Model::Get().mutex);
    ULONG size = static_cast<ULONG>(node_->children.size());
    ULONG want = cursor_ + count;
    // With five children and the cursor at 3, Skip(4) wants 7, stops at 5 and returns S_FALSE;
    // Skip(2) lands on 5 with S_OK.
    cursor_ = want > size ? size : want;
    return want <= size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    Served s(Method::Reset);
    std::lock_guard lock(Model::Get().mutex);
    cursor_ = 0;
    return S_OK;
  }
  // Defined further down, where ChildEnum is complete.
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override;

  // The new object carries one reference, which passes to the caller. A null node gives null.
  static IDispatch* NewLocked(const std::shared_ptr<Node>& n) {
    if (!n) return nullptr;
    return static_cast<IAccessible*>(new AccObject(n));
  }

 private:
  // Private, so that Release is the way an object ends and nobody can put one on the stack.
  ~AccObject() = default;

  // A node knows its parent only by raw pointer, but a new wrapper needs shared ownership. This
  // finds the owning shared pointer: the window's root for a parent at the top, otherwise the
  // matching entry among the grandparent's children.
  std::shared_ptr<Node> ParentPtr() const {
    Node* p = node_->parent;
    if (p == nullptr) return nullptr;
    if (p->parent == nullptr) return p->window != nullptr ? p->window->root : nullptr;
    for (const auto& c : p->parent->children)
      if (c.get() == p) return c;
    return nullptr;
  }

  // The element a child id names: 0 the object itself, n its n-th child. A
  // server that gives child objects out by number only leaves each one to
  // answer for itself, as get_accChild's contract allows.
  const Node* Resolve(const VARIANT& id) const {
    if (node_->removed) return nullptr;
    // An id left empty is taken as the object itself, like 0.
    if (id.vt == VT_EMPTY) return node_.get();
    if (id.vt != VT_I4 || id.lVal < 0) return nullptr;
    if (id.lVal == 0) return node_.get();
    if (static_cast<size_t>(id.lVal) > node_->children.size()) return nullptr;
    const Node* child = node_->children[static_cast<size_t>(id.lVal - 1)].get();
    // Under this fault an object child is refused by number here, so the caller must fetch it with
    // get_accChild and ask it directly.
    if (child->object && Model::Get().scenario.faults.i4ObjectChildren) return nullptr;
    return child;
  }
  // Called after Resolve has failed and under the same lock, so removed still has the value
  // Resolve saw: E_FAIL for a dead element, E_INVALIDARG for a bad id.
  HRESULT Missing(const VARIANT&) const { return node_->removed ? E_FAIL : E_INVALIDARG; }
  // Shared answer of the text properties that have no value here. The id is still checked, so a
  // bad one gives an error and not S_FALSE. It takes the model mutex itself, so callers come
  // without it.
  HRESULT NoText(const VARIANT& id, BSTR* out) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(Model::Get().mutex);
    if (Resolve(id) == nullptr) return Missing(id);
    return S_FALSE;
  }

  // Starts at one, the creator's own reference.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Node> node_;
  // Zero-based index of the next child to hand out, guarded by the model mutex because calls can
  // arrive on different threads.
  ULONG cursor_ = 0;
};

// A clone walks the same children with a position of its own.
class ChildEnum final : public IEnumVARIANT {
 public:
  ChildEnum(std::shared_ptr<Node> node, ULONG cursor) : node_(std::move(node)), cursor_(cursor) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Unlike AccObject, a clone only enumerates and does not offer IAccessible.
    if (riid != IID_IUnknown && riid != IID_IEnumVARIANT) return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    Served s(Method::Next);
    if (out == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    std::lock_guard lock(Model::Get().mutex);
    ULONG got = ChildCursor::Fetch(node_, cursor_, count, out);
    if (fetched != nullptr) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    Served s(Method::Skip);
    std::lock_guard lock(Model::Get().mutex);
    ULONG size = static_cast<ULONG>(node_->children.size());
    ULONG want = cursor_ + count;
    cursor_ = want > size ? size : want;
    return want <= size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    Served s(Method::Reset);
    std::lock_guard lock(Model::Get().mutex);
    cursor_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    Served s(Method::Clone);
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(Model::Get().mutex);
    *out = new ChildEnum(node_, cursor_);
    return S_OK;
  }

 private:
  ~ChildEnum() = default;
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Node> node_;
  ULONG cursor_;
};

// Moves the caller's cursor forward by the number of items returned. A removed node yields
// nothing, and entries of out beyond that number are not touched.
ULONG ChildCursor::Fetch(const std::shared_ptr<Node>& node, ULONG& cursor, ULONG count,
                         VARIANT* out) {
  ULONG got = 0;
  while (got < count && cursor < node->children.size() && !node->removed) {
    const auto& child = node->children[cursor];
    VARIANT& v = out[got];
    VariantInit(&v);
    if (child->object && !Model::Get().scenario.faults.i4ObjectChildren) {
      v.vt = VT_DISPATCH;
      // The new object's single reference passes to whoever receives the variant.
      v.pdispVal = AccObject::NewLocked(child);
    } else {
      v.vt = VT_I4;
      // The cursor counts from 0 and child ids from 1, so the first child gets id 1, as Resolve
      // expects. Object children use up numbers too: object, simple, object comes out as a
      // pointer, 2, a pointer.
      v.lVal = static_cast<LONG>(cursor + 1);
    }
    ++cursor;
    ++got;
  }
  return got;
}

// The copy is a ChildEnum that starts at this object's current position; afterwards neither moves
// the other.
HRESULT AccObject::Clone(IEnumVARIANT** out) {
  Served s(Method::Clone);
  if (out == nullptr) return E_POINTER;
  std::lock_guard lock(Model::Get().mutex);
  *out = new ChildEnum(node_, cursor_);
  return S_OK;
}

}  // namespace

IAccessible* NewAccObject(std::shared_ptr<Node> node) { return new AccObject(std::move(node)); }

void ApplyAccFault() {
  const FaultPlan& f = Model::Get().scenario.faults;
  // A negative moment turns the hang off; 0 blocks from the very first call.
  if (f.accHangFromMs >= 0 && Transcript::Get().ElapsedMs() >= f.accHangFromMs) {
    // A client that stopped answering: the call is never completed.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Nothing else holds this event and nothing sets it, so the thread stays here until the
    // process exits.
    WaitForSingleObject(never, INFINITE);
  }
  if (f.accDelayMs > 0) Sleep(static_cast<DWORD>(f.accDelayMs));
}

}  // namespace fakeqq
