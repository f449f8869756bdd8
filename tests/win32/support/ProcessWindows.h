#pragma once
// Looking at another process's windows from outside, as a user or an
// automation tool does: its top-level windows, its dialogs and message boxes
// with their texts, the controls of its windows, and pressing their buttons.
#include <string>
#include <vector>

#include "platform/win32/WinApi.h"

namespace quorvel::test {

struct TopWindow {
  HWND handle = nullptr;
  std::wstring className;
  std::wstring title;
  bool visible = false;
};

// Every top-level window of the process, visible or not.
std::vector<TopWindow> ProcessTopWindows(DWORD processId);
// How many top-level windows of the process have that class.
int CountProcessWindows(const wchar_t* className, DWORD processId);
// The first visible top-level window of the process with that class and,
// when given, that title; null when none. "#32770" finds dialogs and
// message boxes, "#32768" menus.
HWND FindVisibleTopWindow(DWORD processId, const wchar_t* className, const wchar_t* title = nullptr);
// A visible dialog or message box of the process with that caption, or any
// when none is given; null when none.
inline HWND FindDialog(DWORD processId, const wchar_t* caption = nullptr) {
  return FindVisibleTopWindow(processId, L"#32770", caption);
}
// A visible dialog (message boxes included) of the process with a static
// text equal to text; null when none.
HWND DialogWithText(DWORD processId, const std::wstring& text);

// One line per window, with the texts of visible dialogs: for failure messages.
std::string Describe(const std::vector<TopWindow>& windows);

// The window's text through WM_GETTEXT, which is carried across processes
// (GetWindowText would not ask a foreign control); empty when the owner did
// not answer in time, so that a hung owner cannot hang the test.
std::wstring WindowText(HWND window);
std::wstring ClassOf(HWND window);
// The texts of the dialog's static controls that have one, in their order.
std::vector<std::wstring> StaticTexts(HWND dialog);
// The same joined by new lines: what a message box says.
std::wstring BoxText(HWND box);

// The direct children of a window.
std::vector<HWND> Children(HWND parent);
// The first window anywhere below parent with that class (case ignored) and,
// when given, that text; null when none.
HWND FindDescendant(HWND parent, const std::wstring& className, const wchar_t* text = nullptr);

// Presses a button as a mouse click does, and waits until its owner has
// handled it; false when there is no button or its owner did not answer.
bool Click(HWND button);
// Clicks the dialog's button of that id (IDOK, IDNO ...) when its caption
// contains captionPart; false when there is none or it did not answer.
bool PressDialogButton(HWND dialog, int id, const std::wstring& captionPart = L"");

// A round trip through the window's message queue: true once its thread has
// handled everything sent before (it is idle or in a modal loop).
bool Synchronize(HWND window);

}  // namespace quorvel::test
