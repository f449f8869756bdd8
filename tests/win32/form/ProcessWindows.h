#pragma once
// Finding and answering the windows another process shows: its message
// boxes, dialogs and menus, and the child controls of its main window.
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinApi.h"

namespace qvform {

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);

// Visible top-level windows of a class that belong to a process.
std::vector<HWND> VisibleTopWindows(DWORD processId, const wchar_t* className);
// The direct children of a window.
std::vector<HWND> Children(HWND parent);
// The first direct child of a class whose text satisfies the test; null when none.
HWND ChildWhere(HWND parent, const wchar_t* className, const std::function<bool(const std::wstring&)>& test);
// The first descendant of a class, at any depth; null when none.
HWND Descendant(HWND parent, const wchar_t* className);

// A visible dialog (message boxes included) of the process with a static
// text equal to text; null when none.
HWND DialogWithText(DWORD processId, const std::wstring& text);
// Any visible dialog of the process; null when none.
HWND AnyDialog(DWORD processId);

// The captions and texts of the process's visible dialogs, for failure messages.
std::wstring DescribeDialogs(DWORD processId);

// Presses a button as a mouse click does; false when the owner did not answer.
bool Click(HWND button);
// Presses the dialog's button of that id (IDOK, IDNO ...) whose caption
// contains captionPart; false when there is none or it did not answer.
bool ClickDialogButton(HWND dialog, int id, const std::wstring& captionPart);

// A round trip through the window's message queue: true once its thread has
// handled everything sent before (it is idle or in a modal loop).
bool Synchronize(HWND window);

}  // namespace qvform
