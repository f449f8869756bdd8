#include "core/discovery/AccessibleReads.h"

#include <algorithm>
#include <optional>

#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

Text ResultText(HResult hr) {
  switch (hr) {
    case kS_FALSE:
      return kAccNoName;
    case kDISP_E_MEMBERNOTFOUND:
      return kAccNotSupported;
    case kE_INVALIDARG:
      return kAccBadArgument;
    default:
      return kAccUnknownError;
  }
}

// A whole decimal number with an optional sign, as a role or state given as text.
std::optional<std::int32_t> ParseWholeNumber(const Text& text) {
  if (text.empty()) return std::nullopt;
  std::size_t i = (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    if (value > 0xFFFFFFFFll) return std::nullopt;
  }
  return static_cast<std::int32_t>(text[0] == u'-' ? -value : value);
}

std::int32_t VariantToInt(const Variant& v) {
  if (v.type == Variant::Type::I4) return v.i4;
  if (v.type == Variant::Type::Bstr) return ParseWholeNumber(v.bstr).value_or(0);
  return 0;
}

// Some servers report a custom role as its own text rather than a number.
Text RoleValueToText(IAccessibility& acc, const Variant& role, RoleTextCache* cache) {
  if (role.type == Variant::Type::Bstr && !ParseWholeNumber(role.bstr)) return role.bstr;
  const std::int32_t number = VariantToInt(role);
  return cache ? cache->Get(acc, number) : RoleToText(acc, number);
}

template <typename Call>
void StringProperty(Call call, Text& text) {
  std::optional<Text> value;
  const HResult hr = call(value);
  text = hr == kS_OK ? value.value_or(Text{}) : ResultText(hr);
}

}  // namespace

void GetAccProperty(IAccessibility& acc, std::int32_t dispId, IAccessible& object, const Variant& child, Text& text) {
  switch (dispId) {
    case DISPID_ACC_NAME:
      return StringProperty([&](auto& v) { return object.get_accName(child, v); }, text);
    case DISPID_ACC_VALUE:
      return StringProperty([&](auto& v) { return object.get_accValue(child, v); }, text);
    case DISPID_ACC_DESCRIPTION:
      return StringProperty([&](auto& v) { return object.get_accDescription(child, v); }, text);
    case DISPID_ACC_HELP:
      return StringProperty([&](auto& v) { return object.get_accHelp(child, v); }, text);
    case DISPID_ACC_KEYBOARDSHORTCUT:
      return StringProperty([&](auto& v) { return object.get_accKeyboardShortcut(child, v); }, text);
    case DISPID_ACC_DEFAULTACTION:
      return StringProperty([&](auto& v) { return object.get_accDefaultAction(child, v); }, text);
    case DISPID_ACC_HELPTOPIC: {
      std::int32_t topic = 0;  // the topic number is not part of the text
      return StringProperty([&](auto& v) { return object.get_accHelpTopic(v, child, topic); }, text);
    }
    case DISPID_ACC_ROLE: {
      Variant role;
      const HResult hr = object.get_accRole(child, role);
      text = hr == kS_OK ? RoleValueToText(acc, role, nullptr) : ResultText(hr);
      return;
    }
    case DISPID_ACC_STATE: {
      Variant state;
      const HResult hr = object.get_accState(child, state);
      text = hr == kS_OK ? StateBitsToText(acc, VariantToInt(state)) : ResultText(hr);
      return;
    }
    case DISPID_ACC_FOCUS: {
      Variant focus;
      const HResult hr = object.get_accFocus(focus);
      if (hr == kS_OK)
        FocusToText(focus, text);
      else
        text = ResultText(hr);
      return;
    }
    case DISPID_ACC_SELECTION: {
      Variant selection;
      const HResult hr = object.get_accSelection(selection);
      if (hr == kS_OK)
        SelectionToText(selection, text);
      else
        text = ResultText(hr);
      return;
    }
    default:
      return;
  }
}

void GetAccName(IAccessibility& acc, IAccessible& object, const Variant& child, Text& text) {
  GetAccProperty(acc, DISPID_ACC_NAME, object, child, text);
}

void GetAccRoleText(IAccessibility& acc, IAccessible& object, const Variant& child, Text& text) {
  GetAccProperty(acc, DISPID_ACC_ROLE, object, child, text);
}

std::int32_t GetAccRole(IAccessible& object, const Variant& child) {
  Variant role;
  object.get_accRole(child, role);
  return role.type == Variant::Type::I4 ? role.i4 : 0;
}

Text RoleToText(IAccessibility& acc, std::int32_t role) { return acc.GetRoleText(static_cast<std::uint32_t>(role)); }

Text StateBitsToText(IAccessibility& acc, std::int32_t state) {
  Text text;
  const auto bits = static_cast<std::uint32_t>(state);
  for (std::uint32_t bit = 1; bit <= 0x10000000u; bit <<= 1) {
    if ((bits & bit) == 0) continue;
    if (!text.empty()) text += u" -- ";
    text += acc.GetStateText(bit);
  }
  return text;
}

void FocusToText(const Variant& focus, Text& text) {
  switch (focus.type) {
    case Variant::Type::Empty:
      text = u"Cet objet et ses enfants n'ont pas le focus clavier.";
      return;
    case Variant::Type::I4:
      text = focus.i4 == 0 ? Text(u"Cet object lui-me a le focus clavier.")
                           : u"L'enfant numo " + IntToText(focus.i4) + u"a le focus clavier.";
      return;
    case Variant::Type::Dispatch:
      text = u"Un enfant a le focus clavier (IDispatch)";
      return;
    default:
      return;
  }
}

void SelectionToText(const Variant& selection, Text& text) {
  switch (selection.type) {
    case Variant::Type::Empty:
      text = u"Cet objet ou ses enfants ne sont pas";
      return;
    case Variant::Type::I4:
      text = selection.i4 == 0 ? Text(u"Cet object") : u"L'enfant numo " + IntToText(selection.i4) + u"est sectionn?";
      return;
    case Variant::Type::Dispatch:
      text = u"Un enfant est sectionn(IDispatch)";
      return;
    case Variant::Type::Unknown:
      text = u"Plusieurs enfants sont sectionn (IEnumVARIANT)";
      return;
    default:
      return;
  }
}

std::size_t RoleTextCache::Size() {
  std::lock_guard lock(mutex_);
  return texts_.size();
}

Text RoleTextCache::Get(IAccessibility& acc, std::int32_t role) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = texts_.find(role); it != texts_.end()) return it->second;
  }
  // Asked outside the lock: two threads may both ask once, and get the same text.
  Text text = RoleToText(acc, role);
  std::lock_guard lock(mutex_);
  return texts_.emplace(role, std::move(text)).first->second;
}

AccRole ReadAccRole(IAccessibility& acc, RoleTextCache& texts, IAccessible& object, const Variant& child) {
  Variant role;
  const HResult hr = object.get_accRole(child, role);
  AccRole result;
  result.number = role.type == Variant::Type::I4 ? role.i4 : 0;
  result.text = hr == kS_OK ? RoleValueToText(acc, role, &texts) : ResultText(hr);
  return result;
}

std::int32_t GetAccChildCount(IAccessible& parent) {
  std::int32_t count = 0;
  if (parent.get_accChildCount(count) < 0) return 0;
  return std::min(count, kMaxAccChildren);
}

namespace {

// The first count children as the parent's enumerator gives them. A freshly
// handed out enumerator stands at the first child, but a server may hand out
// the object itself as its enumerator, whose position is wherever its last
// user left it: a whole count fetched at once can only have come from the
// start, and a short fetch starts over from there. So a used enumerator costs
// what Reset and Next cost, and a fresh one a single Next.
std::vector<Variant> EnumeratedChildren(IEnumVariant& enumerator, std::int32_t count) {
  std::vector<Variant> ids;
  std::uint32_t fetched = 0;
  enumerator.Next(static_cast<std::uint32_t>(count), ids, fetched);
  if (ids.size() < static_cast<std::size_t>(count)) {
    enumerator.Reset();
    enumerator.Next(static_cast<std::uint32_t>(count), ids, fetched);
  }
  if (ids.size() > static_cast<std::size_t>(count)) ids.resize(static_cast<std::size_t>(count));
  return ids;
}

}  // namespace

void EnumAccChildren(IAccessibility&, const std::shared_ptr<IAccessible>& parent, std::int32_t count,
                     const std::function<bool(const AccChild&)>& visit) {
  if (!parent || count <= 0) return;
  std::vector<Variant> ids;
  // A server that gives child objects out as objects in its enumeration
  // gives them all so: a number beside them there is a simple element, and
  // asking it for an object would only hear that it has none. A server that
  // enumerates by number alone, or has no enumerator, is asked for each.
  bool numbersAreSimple = false;
  if (auto enumerator = parent->QueryEnumVariant()) {
    ids = EnumeratedChildren(*enumerator, count);
    numbersAreSimple = std::any_of(ids.begin(), ids.end(),
                                   [](const Variant& id) { return id.type == Variant::Type::Dispatch; });
  } else {
    for (std::int32_t i = 1; i <= count; ++i) ids.push_back(Variant::I4(i));
  }
  for (auto& id : ids) {
    std::shared_ptr<IComObject> dispatch;
    if (id.type == Variant::Type::Dispatch)
      dispatch = id.object;
    else if (id.type == Variant::Type::I4 && !numbersAreSimple)
      parent->get_accChild(id, dispatch);  // the answer's code says no more than the object given
    AccChild c;
    if (dispatch) c.element.object = dispatch->QueryAccessible();
    if (c.element.object) {
      c.element.child = Variant::I4(win::CHILDID_SELF);
      c.hasObject = true;
    } else {
      c.element.object = parent;
      c.element.child = std::move(id);
    }
    if (!visit(c)) return;
  }
}

std::vector<AccChild> EnumAccChildren(IAccessibility& acc, const std::shared_ptr<IAccessible>& parent,
                                      std::int32_t count) {
  std::vector<AccChild> children;
  EnumAccChildren(acc, parent, count, [&](const AccChild& c) {
    children.push_back(c);
    return true;
  });
  return children;
}

std::vector<AccChild> EnumAccChildren(IAccessibility& acc, const std::shared_ptr<IAccessible>& parent) {
  if (!parent) return {};
  return EnumAccChildren(acc, parent, GetAccChildCount(*parent));
}

}  // namespace quorvel
