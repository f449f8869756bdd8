/*
 * Looks up windows of another process by enumerating them and comparing owner, class and text,
 * then reads or presses them by messages. The dialog functions build on VisibleTopWindows and
 * Children, and TextOf supplies the texts they compare. Messages go out with a time limit, so a
 * program that hangs yields an empty text or false instead of blocking the test.
 */
#include "ProcessWindows.h"

namespace qvform {

namespace {

constexpr UINT kAnswerMs = 10000;

struct TopQuery {
  DWORD processId;
  std::wstring className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
  auto* query = reinterpret_cast<TopQuery*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == query->processId && ::IsWindowVisible(window) && ClassOf(window) == query->className)
    query->found.push_back(window);
  // TRUE keeps the enumeration going, so that later matches are collected too.
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

std::wstring TextOf(HWND window) {
  // WM_GETTEXT is carried across processes; GetWindowText would not ask a
  // foreign control for its text.
  LRESULT length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs,
                             reinterpret_cast<PDWORD_PTR>(&length)))
    return L"";
  // WM_GETTEXT counts the ending zero in the size it is given but not in the length it returns:
  // for 5 characters, 6 are offered and 5 come back. The resize below then drops the spare place.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT got = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kAnswerMs, reinterpret_cast<PDWORD_PTR>(&got)))
    return L"";
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  const int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::vector<HWND> VisibleTopWindows(DWORD processId, const wchar_t* className) {
  TopQuery query{processId, className, {}};
  ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
  // EnumChildWindows also reports grandchildren and deeper windows, so those with another parent
  // are left out here.
  std::vector<HWND> direct;
  for (HWND child : all)
    if (::GetParent(child) == parent) direct.push_back(child);
  return direct;
}

HWND ChildWhere(HWND parent, const wchar_t* className, const std::function<bool(const std::wstring&)>& test) {
  // The class is compared first, so only windows of that class are asked for their text, which can
  // take the full time limit when the program hangs.
  for (HWND child : Children(parent))
    if (ClassOf(child) == className && test(TextOf(child))) return child;
  return nullptr;
}

HWND Descendant(HWND parent, const wchar_t* className) {
  std::vector<HWND> all;
  ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
  for (HWND child : all)
    if (ClassOf(child) == className) return child;
  return nullptr;
}

HWND DialogWithText(DWORD processId, const std::wstring& text) {
  // #32770 is the system's window class for dialogs, which message boxes have too.
  for (HWND dialog : VisibleTopWindows(processId, L"#32770"))
    if (ChildWhere(dialog, L"Static", [&](const std::wstring& shown) { return shown == text; })) return dialog;
  return nullptr;
}

HWND AnyDialog(DWORD processId) {
  const auto dialogs = VisibleTopWindows(processId, L"#32770");
  return dialogs.empty() ? nullptr : dialogs.front();
}

std::wstring DescribeDialogs(DWORD processId) {
  std::wstring description;
  for (HWND dialog : VisibleTopWindows(processId, L"#32770")) {
    description += L"[" + TextOf(dialog) + L"]";
    for (HWND child : Children(dialog))
      if (ClassOf(child) == L"Static") description += L" " + TextOf(child);
    description += L"; ";
  }
  return description;
}

bool Click(HWND button) {
  DWORD_PTR ignored = 0;
  // The send returns only after the button's click has been handled. If the handler opens a modal
  // box, that lasts until the box is closed or the time runs out, and running out gives false.
  return button && ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0;
}

bool ClickDialogButton(HWND dialog, int id, const std::wstring& captionPart) {
  HWND button = ::GetDlgItem(dialog, id);
  // Id and caption must both fit. Searching for a part allows for an access key in the caption: 否
  // is found in 否(&N).
  if (!button || TextOf(button).find(captionPart) == std::wstring::npos) return false;
  return Click(button);
}

bool Synchronize(HWND window) {
  DWORD_PTR ignored = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0;
}

}  // namespace qvform
