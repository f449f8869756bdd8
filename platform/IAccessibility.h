#pragma once
// Microsoft Active Accessibility, modelled as COM is: every call returns an
// HRESULT-like code and its value through out parameters. Objects are shared
// (reference counted); a Variant carries a child id, a role, a state or an
// object.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

class IAccessible;
class IEnumVariant;

// What an IDispatch or IUnknown in a VARIANT offers: the two interfaces the
// program asks for.
class IComObject {
 public:
  virtual ~IComObject() = default;
  virtual std::shared_ptr<IAccessible> QueryAccessible() = 0;
  virtual std::shared_ptr<IEnumVariant> QueryEnumVariant() = 0;
};

struct Variant {
  enum class Type { Empty, I4, Dispatch, Unknown, Bstr, Other };
  Type type = Type::Empty;
  std::int32_t i4 = 0;
  std::shared_ptr<IComObject> object;  // Dispatch / Unknown
  Text bstr;                           // Bstr

  static Variant Empty() { return {}; }
  static Variant I4(std::int32_t value) { Variant v; v.type = Type::I4; v.i4 = value; return v; }
  static Variant Dispatch(std::shared_ptr<IComObject> obj) { Variant v; v.type = Type::Dispatch; v.object = std::move(obj); return v; }
  static Variant Unknown(std::shared_ptr<IComObject> obj) { Variant v; v.type = Type::Unknown; v.object = std::move(obj); return v; }
  static Variant Bstr(Text text) { Variant v; v.type = Type::Bstr; v.bstr = std::move(text); return v; }
};

class IEnumVariant {
 public:
  virtual ~IEnumVariant() = default;
  virtual HResult Reset() = 0;
  virtual HResult Next(std::uint32_t count, std::vector<Variant>& out, std::uint32_t& fetched) = 0;
  virtual HResult Skip(std::uint32_t count) = 0;
};

class IAccessible : public IComObject {
 public:
  // A string result that is absent (a null BSTR) is an empty optional.
  virtual HResult get_accName(const Variant& child, std::optional<Text>& out) = 0;
  virtual HResult get_accValue(const Variant& child, std::optional<Text>& out) = 0;
  virtual HResult get_accDescription(const Variant& child, std::optional<Text>& out) = 0;
  virtual HResult get_accRole(const Variant& child, Variant& out) = 0;
  virtual HResult get_accState(const Variant& child, Variant& out) = 0;
  virtual HResult get_accHelp(const Variant& child, std::optional<Text>& out) = 0;
  virtual HResult get_accHelpTopic(std::optional<Text>& helpFile, const Variant& child, std::int32_t& topic) = 0;
  virtual HResult get_accKeyboardShortcut(const Variant& child, std::optional<Text>& out) = 0;
  virtual HResult get_accFocus(Variant& out) = 0;
  virtual HResult get_accSelection(Variant& out) = 0;
  virtual HResult get_accDefaultAction(const Variant& child, std::optional<Text>& out) = 0;
  virtual HResult get_accChildCount(std::int32_t& count) = 0;
  // The child's own object as an IDispatch; S_FALSE and none for a simple element.
  virtual HResult get_accChild(const Variant& child, std::shared_ptr<IComObject>& out) = 0;
  virtual HResult accLocation(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
                              const Variant& child) = 0;
};

// Joined for its lifetime; leaves on destruction (CoInitializeEx / CoUninitialize).
class IComApartment {
 public:
  virtual ~IComApartment() = default;
  virtual bool Joined() const = 0;
};

class IAccessibility {
 public:
  virtual ~IAccessibility() = default;
  virtual HResult AccessibleObjectFromWindow(HWnd window, std::int32_t objectId, std::shared_ptr<IAccessible>& out) = 0;
  // oleacc's AccessibleChildren: up to count children from start, in one call.
  virtual HResult AccessibleChildren(IAccessible& parent, std::int32_t start, std::int32_t count,
                                     std::vector<Variant>& out) = 0;
  // GetRoleTextA / GetStateTextA, converted from the ANSI code page.
  virtual Text GetRoleText(std::uint32_t role) = 0;
  virtual Text GetStateText(std::uint32_t stateBit) = 0;
  virtual std::unique_ptr<IComApartment> JoinMultithreadedApartment() = 0;
};

}  // namespace quorvel
