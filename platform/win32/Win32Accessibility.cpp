/*
 * Translates between the portable accessibility interfaces and the native COM objects of oleacc. A
 * window or parent object yields native references, which are wrapped in shared objects that each
 * hold one reference. A later call turns its portable child value into a VARIANT, runs the native
 * method and converts the result back, handing the HRESULT on unchanged. The oleacc functions come
 * from one table shared by the whole process and filled on first use. A thread joins a COM
 * apartment before it obtains wrappers and leaves it after they are released.
 */
#include "platform/win32/Win32Accessibility.h"

#include "platform/win32/WinApi.h"

#include <string>

#include "platform/win32/ComRaii.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

// What every wrapper of a native object can give back, so that an object that
// went out through the seam can be passed into a call again.
class NativeObject {
 public:
  virtual ~NativeObject() = default;
  // Lends the pointer without adding a reference. A caller that keeps it beyond the wrapper's life
  // must call AddRef itself.
  virtual IUnknown* Native() const = 0;
};

// Declared ahead because the conversions and the wrappers need each other: FromVariant creates
// wrappers, and their methods call FromVariant.
std::shared_ptr<IComObject> WrapObject(ComPtr<IUnknown> object);
std::shared_ptr<quorvel::IAccessible> WrapAccessible(ComPtr<::IAccessible> object);
std::shared_ptr<IEnumVariant> WrapEnum(ComPtr<IEnumVARIANT> object);

// Leaves v untouched and takes nothing from it: objects get a reference of their own and strings
// are copied. The caller therefore still has to clear v. A null object pointer keeps its Dispatch
// or Unknown type but carries a null object.
Variant FromVariant(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return Variant::Empty();
    case VT_I4:
      return Variant::I4(v.lVal);
    case VT_DISPATCH:
      return Variant::Dispatch(WrapObject(ComPtr<IUnknown>::Share(v.pdispVal)));
    case VT_UNKNOWN:
      return Variant::Unknown(WrapObject(ComPtr<IUnknown>::Share(v.punkVal)));
    case VT_BSTR:
      // The length comes from the BSTR itself, so embedded null characters do not cut the text
      // short. A null BSTR counts as an empty string here.
      return Variant::Bstr(v.bstrVal ? FromW(v.bstrVal, SysStringLen(v.bstrVal)) : Text());
    // The payload of any other type is dropped. Such a value does not survive a round trip, since
    // ToVariant turns Other into VT_EMPTY.
    default: {
      Variant other;
      other.type = Variant::Type::Other;
      return other;
    }
  }
}

// Fills target (already initialised) with the value of v; the holder owns the
// references and the string it puts there.
void ToVariant(const Variant& v, VariantHolder& target) {
  // Receive clears the holder to VT_EMPTY, so every branch below that sets nothing produces an
  // empty variant rather than a stale one.
  VARIANT& out = *target.Receive();
  switch (v.type) {
    case Variant::Type::I4:
      out.vt = VT_I4;
      out.lVal = v.i4;
      return;
    case Variant::Type::Bstr:
      out.vt = VT_BSTR;
      out.bstrVal = SysAllocStringLen(W(v.bstr), static_cast<UINT>(v.bstr.size()));
      return;
    case Variant::Type::Dispatch:
    case Variant::Type::Unknown:
      // Crosses from the portable interface to the wrapper's native side. A null object, or one
      // that is not a wrapper from this file, gives null here and the variant stays VT_EMPTY.
      if (auto* native = dynamic_cast<const NativeObject*>(v.object.get())) {
        if (v.type == Variant::Type::Dispatch) {
          IDispatch* dispatch = nullptr;
          // QueryInterface already adds the reference that the holder later releases, so no AddRef
          // follows. The type is set only after success; otherwise clearing the holder would
          // release a pointer that was never obtained.
          if (SUCCEEDED(native->Native()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
            out.vt = VT_DISPATCH;
            out.pdispVal = dispatch;
          }
        } else {
          out.vt = VT_UNKNOWN;
          out.punkVal = native->Native();
          // Native only lends its pointer, and the holder's VariantClear will release it, so this
          // reference keeps the count balanced.
          out.punkVal->AddRef();
        }
      }
      return;
    case Variant::Type::Empty:
    case Variant::Type::Other:
      return;  // VT_EMPTY
  }
}

// Keeps a null BSTR (no text supplied) apart from an empty one: the first becomes nullopt, the
// second an empty Text.
std::optional<Text> FromBstr(const Bstr& value) {
  if (!value.Get()) return std::nullopt;
  return FromW(value.Get(), SysStringLen(value.Get()));
}

class Win32ComObject final : public IComObject, public NativeObject {
 public:
  explicit Win32ComObject(ComPtr<IUnknown> object) : object_(std::move(object)) {}
  // Asks the object for the interface; if it does not support it, Query returns an empty pointer
  // and the result is null.
  std::shared_ptr<quorvel::IAccessible> QueryAccessible() override {
    return WrapAccessible(object_.Query<::IAccessible>(IID_IAccessible));
  }
  std::shared_ptr<IEnumVariant> QueryEnumVariant() override {
    return WrapEnum(object_.Query<IEnumVARIANT>(IID_IEnumVARIANT));
  }
  IUnknown* Native() const override { return object_.Get(); }

 private:
  ComPtr<IUnknown> object_;
};

class Win32EnumVariant final : public IEnumVariant {
 public:
  explicit Win32EnumVariant(ComPtr<IEnumVARIANT> object) : object_(std::move(object)) {}
  HResult Reset() override { return object_->Reset(); }
  HResult Skip(std::uint32_t count) override { return object_->Skip(count); }
  HResult Next(std::uint32_t count, std::vector<Variant>& out, std::uint32_t& fetched) override {
    std::vector<VARIANT> raw(count);
    for (auto& v : raw) VariantInit(&v);
    ULONG got = 0;
    const HRESULT hr = object_->Next(count, raw.data(), &got);
    out.clear();
    fetched = got;
    // Bounded by both numbers, so a server that reports more than it was asked for cannot lead
    // past the array. With count 5 and got 2, two items are converted and hr tells the caller that
    // the run was short.
    for (ULONG i = 0; i < got && i < count; ++i) {
      out.push_back(FromVariant(raw[i]));
      // FromVariant took its own references and copies, so the originals must be released here.
      VariantClear(&raw[i]);
    }
    return hr;
  }

 private:
  ComPtr<IEnumVARIANT> object_;
};

class Win32Accessible final : public quorvel::IAccessible, public NativeObject {
 public:
  explicit Win32Accessible(ComPtr<::IAccessible> object) : object_(std::move(object)) {}

  IUnknown* Native() const override { return object_.Get(); }
  ::IAccessible* Accessible() const { return object_.Get(); }

  // The copy of object_ adds a reference, so the new wrapper may outlive this one.
  std::shared_ptr<quorvel::IAccessible> QueryAccessible() override { return WrapAccessible(object_); }
  std::shared_ptr<IEnumVariant> QueryEnumVariant() override {
    return WrapEnum(object_.Query<IEnumVARIANT>(IID_IEnumVARIANT));
  }

  HResult get_accName(const Variant& child, std::optional<Text>& out) override {
    return ReadText(child, out, &::IAccessible::get_accName);
  }
  HResult get_accValue(const Variant& child, std::optional<Text>& out) override {
    return ReadText(child, out, &::IAccessible::get_accValue);
  }
  HResult get_accDescription(const Variant& child, std::optional<Text>& out) override {
    return ReadText(child, out, &::IAccessible::get_accDescription);
  }
  HResult get_accHelp(const Variant& child, std::optional<Text>& out) override {
    return ReadText(child, out, &::IAccessible::get_accHelp);
  }
  HResult get_accKeyboardShortcut(const Variant& child, std::optional<Text>& out) override {
    return ReadText(child, out, &::IAccessible::get_accKeyboardShortcut);
  }
  HResult get_accDefaultAction(const Variant& child, std::optional<Text>& out) override {
    return ReadText(child, out, &::IAccessible::get_accDefaultAction);
  }
  HResult get_accRole(const Variant& child, Variant& out) override {
    return ReadVariant(child, out, &::IAccessible::get_accRole);
  }
  HResult get_accState(const Variant& child, Variant& out) override {
    return ReadVariant(child, out, &::IAccessible::get_accState);
  }
  HResult get_accHelpTopic(std::optional<Text>& helpFile, const Variant& child, std::int32_t& topic) override {
    VariantHolder id;
    ToVariant(child, id);
    Bstr file;
    long value = 0;
    const HRESULT hr = object_->get_accHelpTopic(file.Receive(), id.Get(), &value);
    // Converted whatever hr says. If the call wrote nothing, the caller sees nullopt and topic 0,
    // so hr decides whether they mean anything.
    helpFile = FromBstr(file);
    topic = value;
    return hr;
  }
  // The native value may be a child id, an object or empty, and FromVariant keeps those apart. The
  // holder releases the native copy on return.
  HResult get_accFocus(Variant& out) override {
    VariantHolder value;
    const HRESULT hr = object_->get_accFocus(value.Receive());
    out = FromVariant(value.Get());
    return hr;
  }
  HResult get_accSelection(Variant& out) override {
    VariantHolder value;
    const HRESULT hr = object_->get_accSelection(value.Receive());
    out = FromVariant(value.Get());
    return hr;
  }
  HResult get_accChildCount(std::int32_t& count) override {
    long value = 0;
    const HRESULT hr = object_->get_accChildCount(&value);
    count = value;
    return hr;
  }
  HResult get_accChild(const Variant& child, std::shared_ptr<IComObject>& out) override {
    VariantHolder id;
    ToVariant(child, id);
    ComPtr<IDispatch> dispatch;
    const HRESULT hr = object_->get_accChild(id.Get(), dispatch.Receive());
    // The wrapper gets a second reference because dispatch drops its own at the end of this
    // method. A null child, as for a simple element without an object of its own, becomes a null
    // out.
    out = dispatch ? WrapObject(ComPtr<IUnknown>::Share(dispatch.Get())) : nullptr;
    return hr;
  }
  HResult accLocation(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                      const Variant& child) override {
    VariantHolder id;
    ToVariant(child, id);
    // The native call wants long, which is 32 bits wide on Windows, so the copies below lose
    // nothing. Starting at zero gives defined results when the call fails.
    long l = 0, t = 0, w = 0, h = 0;
    const HRESULT hr = object_->accLocation(&l, &t, &w, &h, id.Get());
    left = l;
    top = t;
    width = w;
    height = h;
    return hr;
  }

 private:
  using TextRead = HRESULT (STDMETHODCALLTYPE ::IAccessible::*)(VARIANT, BSTR*);
  using VariantRead = HRESULT (STDMETHODCALLTYPE ::IAccessible::*)(VARIANT, VARIANT*);

  // Shared body of the text getters; the member pointer selects the property and still dispatches
  // virtually. The VARIANT is passed by value as a shallow copy, so id keeps ownership and must
  // live until the call returns.
  HResult ReadText(const Variant& child, std::optional<Text>& out, TextRead read) {
    VariantHolder id;
    ToVariant(child, id);
    Bstr value;
    const HRESULT hr = (object_.Get()->*read)(id.Get(), value.Receive());
    out = FromBstr(value);
    return hr;
  }
  // Same path as ReadText, but the result lands in a second holder, which releases the native
  // value after FromVariant has taken its share.
  HResult ReadVariant(const Variant& child, Variant& out, VariantRead read) {
    VariantHolder id;
    ToVariant(child, id);
    VariantHolder value;
    const HRESULT hr = (object_.Get()->*read)(id.Get(), value.Receive());
    out = FromVariant(value.Get());
    return hr;
  }

  ComPtr<::IAccessible> object_;
};

std::shared_ptr<IComObject> WrapObject(ComPtr<IUnknown> object) {
  // Turning null into a null wrapper here, and in the two functions below, means a wrapper made by
  // them holds a real object. Their methods rely on that and call through object_ unchecked.
  if (!object) return nullptr;
  return std::make_shared<Win32ComObject>(std::move(object));
}
std::shared_ptr<quorvel::IAccessible> WrapAccessible(ComPtr<::IAccessible> object) {
  if (!object) return nullptr;
  return std::make_shared<Win32Accessible>(std::move(object));
}
std::shared_ptr<IEnumVariant> WrapEnum(ComPtr<IEnumVARIANT> object) {
  if (!object) return nullptr;
  return std::make_shared<Win32EnumVariant>(std::move(object));
}

class Win32ComApartment final : public IComApartment {
 public:
  Win32ComApartment() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~Win32ComApartment() override {
    // CoUninitialize acts on the calling thread, so this object must be destroyed on the thread
    // that created it.
    if (joined_) CoUninitialize();
  }
  Win32ComApartment(const Win32ComApartment&) = delete;
  Win32ComApartment& operator=(const Win32ComApartment&) = delete;
  bool Joined() const override { return joined_; }

 private:
  // S_FALSE (already in this apartment) counts too and must be balanced;
  // RPC_E_CHANGED_MODE (another apartment) must not be.
  const bool joined_;
};

// oleacc.dll is not one of the system's known libraries: bound at load time
// it would be taken from the program's own folder first, where a portable
// copy unpacked into a download folder may find a planted one. It is loaded
// from the system folder alone, once, whichever thread asks first.
struct OleaccEntries {
  // decltype only reads the declared signature and does not call the function, so these fields
  // create no load-time import. A field stays null when the library or its entry point is missing,
  // and users test it before calling.
  decltype(&::AccessibleObjectFromWindow) objectFromWindow = nullptr;
  decltype(&::AccessibleChildren) children = nullptr;
  decltype(&::GetRoleTextA) roleText = nullptr;
  decltype(&::GetStateTextA) stateText = nullptr;
};

template <class Fn>
Fn Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

const OleaccEntries& Oleacc() {
  // Initialisation of a local static runs once, and other threads arriving meanwhile wait for it.
  // A failed load is remembered too and not retried. The module is never freed because the stored
  // pointers lead into it.
  static const OleaccEntries entries = [] {
    HMODULE module = ::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    OleaccEntries e;
    e.objectFromWindow = Entry<decltype(e.objectFromWindow)>(module, "AccessibleObjectFromWindow");
    e.children = Entry<decltype(e.children)>(module, "AccessibleChildren");
    e.roleText = Entry<decltype(e.roleText)>(module, "GetRoleTextA");
    e.stateText = Entry<decltype(e.stateText)>(module, "GetStateTextA");
    return e;
  }();
  return entries;
}

template <class Reader>
Text ReadAnsiText(Reader read) {
  // The first call, without a buffer, returns the length without the terminator. For length 4 the
  // buffer holds 5 characters, the second call is told 5, and the resize to 4 drops the
  // terminator. A shorter second answer shortens the text, and a longer one cannot extend it.
  const UINT length = read(nullptr, 0);
  if (length == 0) return Text();
  std::string buffer(length + 1, '\0');
  const UINT got = read(buffer.data(), length + 1);
  buffer.resize(got < length ? got : length);
  return FromAnsi(buffer);
}

}  // namespace

HResult Win32Accessibility::AccessibleObjectFromWindow(HWnd window, std::int32_t objectId,
                                                        std::shared_ptr<quorvel::IAccessible>& out) {
  const auto objectFromWindow = Oleacc().objectFromWindow;
  if (!objectFromWindow) {
    out = nullptr;
    return E_NOTIMPL;
  }
  ComPtr<::IAccessible> object;
  const HRESULT hr = objectFromWindow(ToHwnd(window), static_cast<DWORD>(objectId), IID_IAccessible,
                                      reinterpret_cast<void**>(object.Receive()));
  // On success the reference moves into the wrapper; on failure out is null and the local pointer
  // releases whatever it received.
  out = SUCCEEDED(hr) ? WrapAccessible(std::move(object)) : nullptr;
  return hr;
}

HResult Win32Accessibility::AccessibleChildren(quorvel::IAccessible& parent, std::int32_t start, std::int32_t count,
                                               std::vector<Variant>& out) {
  // Cleared before the checks, so each early return leaves an empty list.
  out.clear();
  // The native call needs the COM pointer behind the parent, which only this wrapper type exposes;
  // another implementation of the interface is refused as an invalid argument.
  auto* native = dynamic_cast<Win32Accessible*>(&parent);
  if (!native || count < 0) return E_INVALIDARG;
  const auto children = Oleacc().children;
  if (!children) return E_NOTIMPL;
  std::vector<VARIANT> raw(static_cast<std::size_t>(count));
  for (auto& v : raw) VariantInit(&v);
  LONG obtained = 0;
  const HRESULT hr = children(native->Accessible(), start, count, raw.data(), &obtained);
  for (LONG i = 0; i < obtained && i < count; ++i) out.push_back(FromVariant(raw[static_cast<std::size_t>(i)]));
  // Clears all count slots, not just those obtained. Unused ones are still VT_EMPTY from
  // VariantInit, for which this does nothing.
  for (auto& v : raw) VariantClear(&v);
  return hr;
}

Text Win32Accessibility::GetRoleText(std::uint32_t role) {
  const auto roleText = Oleacc().roleText;
  // Without the library the text is empty, the same result as for a role that has no text.
  if (!roleText) return Text();
  return ReadAnsiText([role, roleText](LPSTR buffer, UINT size) { return roleText(role, buffer, size); });
}

Text Win32Accessibility::GetStateText(std::uint32_t stateBit) {
  const auto stateText = Oleacc().stateText;
  if (!stateText) return Text();
  return ReadAnsiText([stateBit, stateText](LPSTR buffer, UINT size) { return stateText(stateBit, buffer, size); });
}

// Returns an object even when joining failed, so the caller has to ask Joined. It should outlive
// the wrappers obtained on its thread.
std::unique_ptr<IComApartment> Win32Accessibility::JoinMultithreadedApartment() {
  return std::make_unique<Win32ComApartment>();
}

}  // namespace quorvel::win32
