/*
 * Opens a named record in the running program by a double click on its list row, then reports and
 * closes the windows that appear in other processes. It compares the visible windows before the
 * click with those seen while polling, until they settle and the expected titles show, or the time
 * limit passes. The result is 0 when something opened, 1 when nothing did and 3 when the page or
 * the record was not found.
 */
#include "OpenRecord.h"

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "RemoteListView.h"

namespace {

constexpr wchar_t kMainClass[] = L"TQuorvelForm";
constexpr int kRecordPage = 2;
constexpr int kNameColumn = 2;
// Windows that come and go no faster than this are taken as what opened.
constexpr DWORD kSettledMs = 1000;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so neither the measured size nor the output includes a
  // terminating zero.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND window, bool className) {
  wchar_t text[256] = L"";
  if (className)
    GetClassNameW(window, text, 256);
  else
    GetWindowTextW(window, text, 256);
  return text;
}

// The visible top-level windows of every process but the given one.
std::set<HWND> OthersWindows(DWORD except) {
  struct Search {
    DWORD except;
    std::set<HWND> found;
  } search{except, {}};
  // The callback captures nothing, as EnumWindows needs a plain function pointer, so the search
  // travels through the LPARAM.
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s.except && owner != GetCurrentProcessId() && IsWindowVisible(window)) s.found.insert(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int OpenRecord(const std::wstring& name, DWORD limitMs, const std::vector<std::wstring>& titles) {
  HWND main = FindWindowW(kMainClass, nullptr);
  HWND tab = main ? FindWindowExW(main, nullptr, WC_TABCONTROLW, nullptr) : nullptr;
  HWND list = main ? FindWindowExW(main, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
  if (!tab || !list) {
    std::printf("no record page\n");
    return 3;
  }
  DWORD quorvel = 0;
  GetWindowThreadProcessId(main, &quorvel);
  ShowWindow(main, SW_SHOWNORMAL);
  // Unlike TCM_SETCURSEL, this message makes the tab control notify its parent of the change, so
  // the program switches the page as it would for a user.
  SendMessageW(tab, TCM_SETCURFOCUS, kRecordPage, 0);

  qvform::RemoteListView remote(list);
  int row = -1;
  for (int i = 0, count = remote.ItemCount(); i < count && row < 0; ++i)
    if (remote.ItemText(i, kNameColumn) == name) row = i;
  const auto rect = row >= 0 ? remote.ItemRect(row) : std::nullopt;
  if (!rect) {
    std::printf("no record %s\n", Utf8(name).c_str());
    return 3;
  }

  // Must be taken before the click, or a window that opens quickly would count as an old one.
  const std::set<HWND> before = OthersWindows(quorvel);
  // The middle of the row: edges at 10 and 110 give 60.
  const LPARAM at = MAKELPARAM((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
  // Posted, not sent, so the test does not wait inside the program's click handler.
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  // The double click has been handled once the window answers again.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &ignored);

  std::map<HWND, std::pair<std::wstring, std::wstring>> opened;
  const ULONGLONG start = GetTickCount64();
  ULONGLONG lastChange = start;
  for (;;) {
    bool changed = false;
    for (HWND window : OthersWindows(quorvel)) {
      if (before.count(window) || opened.count(window)) continue;
      opened[window] = {TextOf(window, true), TextOf(window, false)};
      changed = true;
    }
    const ULONGLONG now = GetTickCount64();
    if (changed) lastChange = now;
    // A window may show its title a moment after it shows.
    for (auto& [window, texts] : opened)
      if (IsWindow(window)) texts.second = TextOf(window, false);
    bool titled = true;
    for (const auto& title : titles) {
      bool shown = false;
      for (const auto& [window, texts] : opened) shown = shown || texts.second == title;
      titled = titled && shown;
    }
    // The quiet time counts from the last new window: one first seen at 300 ms lets the loop end
    // at 1300 ms at the earliest. With no titles given, titled stays true.
    if (!opened.empty() && now - lastChange >= kSettledMs && titled) break;
    if (now - start > limitMs) break;
    Sleep(100);
  }
  for (const auto& [window, texts] : opened) {
    std::printf("opened\t%s\t%s\n", Utf8(texts.first).c_str(), Utf8(texts.second).c_str());
    // Only a request to close, and the loop does not wait for it to be carried out.
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return opened.empty() ? 1 : 0;
}
