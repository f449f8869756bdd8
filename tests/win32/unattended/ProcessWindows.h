#pragma once
// Looking at a process's windows from outside: its top-level windows, its
// message boxes, and pressing their buttons as a user would.
#include <string>
#include <vector>

#include "platform/win32/WinApi.h"

namespace qvtest {

struct TopWindow {
  HWND handle = nullptr;
  std::wstring className;
  std::wstring title;
  bool visible = false;
};

std::vector<TopWindow> ProcessTopWindows(DWORD processId);
// One line per window, for failure messages.
std::string Describe(const std::vector<TopWindow>& windows);

std::wstring WindowText(HWND window);
// The visible message box ("#32770") of the process with that caption.
HWND FindProcessBox(DWORD processId, const std::wstring& caption);
// The texts of the box's static controls, joined by new lines.
std::wstring BoxText(HWND box);
// A window anywhere below parent with that class (case ignored) and, when
// given, that text.
HWND FindDescendant(HWND parent, const std::wstring& className, const wchar_t* text = nullptr);
// Clicks the box's button with that id (IDOK, IDCANCEL, IDNO ...).
bool PressBoxButton(HWND box, int buttonId);

std::string Narrow(const std::wstring& text);

}  // namespace qvtest
