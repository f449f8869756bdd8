/*
 * Inspects another process's windows through enumeration callbacks, each receiving its query or
 * result as a pointer in LPARAM. ProcessTopWindows takes a snapshot that FindProcessBox searches
 * and Describe prints, so a handle may be stale by the time it is used. Text is read through
 * WindowText, which asks the window itself with a time limit. FindProcessBox supplies the box that
 * BoxText reads and PressBoxButton answers.
 */
#include "ProcessWindows.h"

namespace qvtest {

namespace {

struct Collect {
  DWORD processId;
  std::vector<TopWindow>* out;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  auto* collect = reinterpret_cast<Collect*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // TRUE keeps the enumeration going past windows of other processes.
  if (owner != collect->processId) return TRUE;
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  collect->out->push_back({window, name, WindowText(window), ::IsWindowVisible(window) != FALSE});
  return TRUE;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM param) {
  wchar_t name[64] = {};
  ::GetClassNameW(child, name, 64);
  if (::lstrcmpiW(name, L"Static") == 0) {
    const std::wstring text = WindowText(child);
    // Statics without text, such as one that only shows an icon, add no blank line to the result.
    if (!text.empty()) {
      auto* joined = reinterpret_cast<std::wstring*>(param);
      if (!joined->empty()) *joined += L"\n";
      *joined += text;
    }
  }
  return TRUE;
}

struct DescendantQuery {
  const std::wstring* className;
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK MatchDescendant(HWND child, LPARAM param) {
  auto* query = reinterpret_cast<DescendantQuery*>(param);
  wchar_t name[64] = {};
  ::GetClassNameW(child, name, 64);
  if (::lstrcmpiW(name, query->className->c_str()) != 0) return TRUE;
  // A null text accepts any window of the class; an empty string matches only windows without
  // text.
  if (query->text && WindowText(child) != query->text) return TRUE;
  query->found = child;
  // FALSE stops the enumeration, so the first match is kept.
  return FALSE;
}

}  // namespace

std::vector<TopWindow> ProcessTopWindows(DWORD processId) {
  std::vector<TopWindow> windows;
  // The callback fills windows through this pointer; EnumWindows returns only after the last call,
  // so both locals outlive their use.
  Collect collect{processId, &windows};
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&collect));
  return windows;
}

std::string Describe(const std::vector<TopWindow>& windows) {
  std::string text;
  for (const auto& w : windows)
    text += "  [" + Narrow(w.className) + "] \"" + Narrow(w.title) + "\"" + (w.visible ? " visible" : " hidden") + "\n";
  return text.empty() ? "  (none)\n" : text;
}

std::wstring WindowText(HWND window) {
  // A bounded ask: a hung owner must not hang the test.
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied))
    return std::wstring();
  // WM_GETTEXT reports the characters copied without the terminator, so a 512-element buffer holds
  // at most 511. A timeout gives an empty string, the same as a window without text.
  return std::wstring(text, copied < 512 ? copied : 511);
}

HWND FindProcessBox(DWORD processId, const std::wstring& caption) {
  for (const auto& w : ProcessTopWindows(processId))
    if (w.visible && w.className == L"#32770" && w.title == caption) return w.handle;
  return nullptr;
}

std::wstring BoxText(HWND box) {
  std::wstring joined;
  ::EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&joined));
  return joined;
}

HWND FindDescendant(HWND parent, const std::wstring& className, const wchar_t* text) {
  DescendantQuery query{&className, text, nullptr};
  ::EnumChildWindows(parent, MatchDescendant, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

bool PressBoxButton(HWND box, int buttonId) {
  HWND button = ::GetDlgItem(box, buttonId);
  // Posting returns at once, without waiting for the click to be handled. True means only that the
  // message was queued, so callers must wait for its effect themselves.
  return button && ::PostMessageW(button, BM_CLICK, 0, 0);
}

std::string Narrow(const std::wstring& text) {
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(count > 0 ? count - 1 : 0, '\0');
  if (count > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

}  // namespace qvtest
