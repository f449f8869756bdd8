/*
 * Answers questions about windows and sends them messages by passing each request on to user32,
 * converting handles and strings on the way. Window strings are read through one buffer helper,
 * and sent messages go through one function that puts a time limit on other processes' windows and
 * reports no answer as nullopt. A failed post is also handed to NotePostRefused, which can change
 * what RunsWithHigherRights answers later.
 */
#include "platform/win32/Win32Desktop.h"

#include "platform/win32/WinApi.h"

#include <vector>

#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

// bufferChars includes the terminating null, so at most bufferChars - 1 characters come back: with
// 255, a reader that reports 255 is cut to 254. A size or a count of zero or less gives an empty
// Text.
template <class Reader>
Text ReadWindowString(int bufferChars, Reader read) {
  if (bufferChars <= 0) return Text();
  std::vector<wchar_t> buffer(static_cast<std::size_t>(bufferChars), L'\0');
  const int got = read(buffer.data(), bufferChars);
  if (got <= 0) return Text();
  return FromW(buffer.data(), static_cast<std::size_t>(got < bufferChars ? got : bufferChars - 1));
}

// Every message of the seam goes through here. Another process's window gets
// a time limit. The program's own windows get the message as it is: a send
// given up after its limit leaves the message queued, and within one process
// a message carrying a pointer (WM_SETTEXT, WM_GETTEXT) would then be handled
// after its buffer is gone; between processes the system copies it.
std::optional<std::intptr_t> SendBounded(HWnd window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND target = ToHwnd(window);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(target, &owner);
  // owner stays 0 for a window that no longer exists; the timed send below then fails and gives
  // nullopt.
  if (owner != 0 && owner == ::GetCurrentProcessId()) return ::SendMessageW(target, msg, wParam, lParam);
  DWORD_PTR answer = 0;
  // The flags end the wait early when the window's thread is hung or the window goes away. The
  // answer has its own variable, so an answer of 0 is not taken for a failure.
  if (!::SendMessageTimeoutW(target, msg, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kSendTimeoutMs,
                             &answer))
    return std::nullopt;
  return static_cast<std::intptr_t>(answer);
}

// list is the address of the vector in EnumChildWindows, which outlives the enumeration. Returning
// TRUE keeps the enumeration going.
BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWnd>*>(list)->push_back(FromHwnd(child));
  return TRUE;
}

}  // namespace

HWnd Win32Desktop::GetForegroundWindow() { return FromHwnd(::GetForegroundWindow()); }

HWnd Win32Desktop::GetDesktopWindow() { return FromHwnd(::GetDesktopWindow()); }

bool Win32Desktop::SetForegroundWindow(HWnd window) { return ::SetForegroundWindow(ToHwnd(window)) != FALSE; }

HWnd Win32Desktop::GetWindow(HWnd window, std::uint32_t command) {
  return FromHwnd(::GetWindow(ToHwnd(window), command));
}

HWnd Win32Desktop::GetParent(HWnd window) { return FromHwnd(::GetParent(ToHwnd(window))); }

Text Win32Desktop::GetClassName(HWnd window, int bufferChars) {
  return ReadWindowString(bufferChars, [&](wchar_t* b, int n) { return ::GetClassNameW(ToHwnd(window), b, n); });
}

// For another process's window the system returns the caption it keeps, without asking the window,
// so a hung program does not block this. The text of a control there needs GetControlText.
Text Win32Desktop::GetWindowText(HWnd window, int bufferChars) {
  return ReadWindowString(bufferChars, [&](wchar_t* b, int n) { return ::GetWindowTextW(ToHwnd(window), b, n); });
}

std::optional<Text> Win32Desktop::GetControlText(HWnd window, int bufferChars) {
  // Starts true because the reader is not run when bufferChars is zero or less, which gives an
  // empty Text. Afterwards it tells a control without text from one that did not answer.
  bool answered = true;
  Text text = ReadWindowString(bufferChars, [&](wchar_t* b, int n) {
    const auto got = SendBounded(window, WM_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(b));
    answered = got.has_value();
    return static_cast<int>(got.value_or(0));
  });
  if (!answered) return std::nullopt;
  return text;
}

bool Win32Desktop::IsWindow(HWnd window) { return window != 0 && ::IsWindow(ToHwnd(window)) != FALSE; }

bool Win32Desktop::IsWindowVisible(HWnd window) { return ::IsWindowVisible(ToHwnd(window)) != FALSE; }

bool Win32Desktop::IsIconic(HWnd window) { return ::IsIconic(ToHwnd(window)) != FALSE; }

bool Win32Desktop::GetWindowRect(HWnd window, Rect& rect) {
  RECT r{};
  if (!::GetWindowRect(ToHwnd(window), &r)) return false;
  rect = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool Win32Desktop::GetRestoredWindowRect(HWnd window, Rect& rect) {
  WINDOWPLACEMENT placement{};
  // The system requires the length to be set before the call.
  placement.length = sizeof(placement);
  if (!::GetWindowPlacement(ToHwnd(window), &placement)) return false;
  // Workspace coordinates; only the size is used, which they do not change.
  const RECT& r = placement.rcNormalPosition;
  // A minimised window measuring 160 by 28 whose normal size is also 160 by 28 gives false; a
  // normal size of 800 by 600 is passed on. A window that is not minimised skips the comparison,
  // as its two sizes may rightly match.
  RECT now{};
  if (::IsIconic(ToHwnd(window)) && ::GetWindowRect(ToHwnd(window), &now) && now.right - now.left == r.right - r.left &&
      now.bottom - now.top == r.bottom - r.top)
    return false;  // the minimised size given back as the restored one: not known
  rect = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

std::uint32_t Win32Desktop::GetWindowThreadProcessId(HWnd window, std::uint32_t* processId) {
  DWORD pid = 0;
  const DWORD thread = ::GetWindowThreadProcessId(ToHwnd(window), &pid);
  // The caller may pass null. For an invalid window both the process id and the thread id are 0.
  if (processId) *processId = pid;
  return thread;
}

int Win32Desktop::GetDlgCtrlID(HWnd window) { return ::GetDlgCtrlID(ToHwnd(window)); }

HWnd Win32Desktop::GetDlgItem(HWnd dialog, int controlId) { return FromHwnd(::GetDlgItem(ToHwnd(dialog), controlId)); }

HWnd Win32Desktop::FindWindow(const Text* className, const Text* title) {
  return FromHwnd(::FindWindowW(WOrNull(className), WOrNull(title)));
}

HWnd Win32Desktop::FindWindowEx(HWnd parent, HWnd childAfter, const Text* className, const Text* title) {
  return FromHwnd(::FindWindowExW(ToHwnd(parent), ToHwnd(childAfter), WOrNull(className), WOrNull(title)));
}

// The system walks the whole tree below parent, so grandchildren are listed as well as direct
// children.
std::vector<HWnd> Win32Desktop::EnumChildWindows(HWnd parent) {
  std::vector<HWnd> children;
  ::EnumChildWindows(ToHwnd(parent), CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// The result tells whether the window was visible before the call, not whether the command worked.
bool Win32Desktop::ShowWindow(HWnd window, int command) { return ::ShowWindow(ToHwnd(window), command) != FALSE; }

bool Win32Desktop::SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) {
  return ::SetWindowPos(ToHwnd(window), ToHwnd(insertAfter), x, y, cx, cy, flags) != FALSE;
}

std::optional<std::intptr_t> Win32Desktop::SendMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                                     std::intptr_t lParam) {
  return SendBounded(window, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

bool Win32Desktop::PostMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (::PostMessageW(ToHwnd(window), msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam))) return true;
  // Must directly follow the failed post: it reads the thread's last error, which another system
  // call could replace.
  NotePostRefused(window);
  return false;
}

// msg must be one whose text the system copies between processes, such as WM_SETTEXT; with others
// the receiver would get an address from this process.
std::optional<std::intptr_t> Win32Desktop::SendTextMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                                         const Text& text) {
  return SendBounded(window, msg, static_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(W(text)));
}

int Win32Desktop::GetScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  // Falls back to 96, the value at 100 % scaling; 150 % corresponds to 144.
  if (!screen) return 96;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace quorvel::win32
