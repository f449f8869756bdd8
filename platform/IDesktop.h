#pragma once
// Top-level and child windows, their facts, and messages to them.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

// How long a message sent to another process's window may wait for the
// window's answer. Such a window can stop answering (the client hangs, or
// waits on something of its own); the sender, and every lock it holds, must
// not wait with it. A window the system already counts as hung fails at once.
inline constexpr std::uint32_t kSendTimeoutMs = 2000;

// How a thread or a window takes the display's scale. A program that is not
// aware of it (most chat clients) is drawn stretched by the system and sees,
// and answers, every coordinate in pixels of 96 DPI; a system-aware one in the
// scale the primary monitor had at logon; a per-monitor aware one in the
// monitor's own pixels.
enum class DpiAwareness { Unaware, SystemAware, PerMonitor };

class IDesktop {
 public:
  virtual ~IDesktop() = default;

  virtual HWnd GetForegroundWindow() = 0;
  // The root of all top-level windows; GW_CHILD on it gives the topmost one.
  virtual HWnd GetDesktopWindow() = 0;
  virtual bool SetForegroundWindow(HWnd window) = 0;
  virtual HWnd GetWindow(HWnd window, std::uint32_t command) = 0;  // win::GW_*
  virtual HWnd GetParent(HWnd window) = 0;
  // Copied into a buffer of bufferChars characters including the terminating
  // zero, so at most bufferChars - 1 characters come back.
  virtual Text GetClassName(HWnd window, int bufferChars = 255) = 0;
  virtual Text GetWindowText(HWnd window, int bufferChars = 255) = 0;
  // SendMessage WM_GETTEXT into a buffer of bufferChars characters: the text
  // the control itself reports. For an edit box of another process this is its
  // current content, which GetWindowText does not see. None when the window
  // did not answer (see SendMessage).
  virtual std::optional<Text> GetControlText(HWnd window, int bufferChars) = 0;
  virtual bool IsWindow(HWnd window) = 0;
  virtual bool IsWindowVisible(HWnd window) = 0;
  virtual bool IsIconic(HWnd window) = 0;
  // In the calling thread's coordinate space (its DpiAwareness), as the
  // system answers; platform/WindowSpace.h measures a window in its own.
  virtual bool GetWindowRect(HWnd window, Rect& rect) = 0;
  // The outer rectangle the window has when it is not minimised (the normal
  // position of GetWindowPlacement). A minimised window measures only its
  // caption bar, off-screen, through GetWindowRect; this gives its real size.
  // False when the system cannot tell: Wine answers for another process's
  // minimised window with the rectangle it has now.
  virtual bool GetRestoredWindowRect(HWnd window, Rect& rect) = 0;
  // Thread id of the creator, 0 for no window; the process id goes to *processId.
  virtual std::uint32_t GetWindowThreadProcessId(HWnd window, std::uint32_t* processId) = 0;
  // A control's identifier in its dialog (the id of its template item), 0 for
  // none. Read from the window itself: no message reaches its process.
  virtual int GetDlgCtrlID(HWnd window) = 0;
  // The direct child of a dialog with that identifier, or 0.
  virtual HWnd GetDlgItem(HWnd dialog, int controlId) = 0;
  // An empty optional matches any class or title, as a null pointer does on Windows.
  virtual HWnd FindWindow(const Text* className, const Text* title) = 0;
  virtual HWnd FindWindowEx(HWnd parent, HWnd childAfter, const Text* className, const Text* title) = 0;
  // Every descendant of parent, depth first, as EnumChildWindows visits them.
  virtual std::vector<HWnd> EnumChildWindows(HWnd parent) = 0;
  virtual bool ShowWindow(HWnd window, int command) = 0;  // win::SW_*
  // insertAfter is a window or one of win::HWND_*; flags are win::SWP_*.
  virtual bool SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) = 0;

  // The window's answer, or none when it did not answer within kSendTimeoutMs
  // or is gone: the message then counts as not delivered.
  virtual std::optional<std::intptr_t> SendMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                                   std::intptr_t lParam) = 0;
  virtual bool PostMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  // SendMessage whose lParam points at a zero-terminated text (WM_SETTEXT).
  virtual std::optional<std::intptr_t> SendTextMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                                       const Text& text) = 0;

  // LOGPIXELSX of the screen's device context.
  virtual int GetScreenDpi() = 0;

  // The window's awareness (GetWindowDpiAwarenessContext); per-monitor where
  // the system has no such notion, where every space is the same.
  virtual DpiAwareness GetWindowDpiAwareness(HWnd window) = 0;
  // The calling thread's awareness from now on; the one it had before.
  virtual DpiAwareness SetThreadDpiAwareness(DpiAwareness awareness) = 0;
  // GetDpiForWindow: the scale of the window's own coordinates (96 for a
  // window that is not aware of the scale, wherever it stands); 0 for no window.
  virtual int GetDpiForWindow(HWnd window) = 0;
  // The window's process runs with higher rights (a higher integrity level)
  // than this one: the system drops every message this process posts or sends
  // it, without a word.
  virtual bool RunsWithHigherRights(HWnd window) = 0;
};

}  // namespace quorvel
