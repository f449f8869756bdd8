#pragma once
// A window of the client in its own coordinates. The client answers every
// question about where its controls are (accLocation) and reads every point
// posted to it in the space its own awareness of the display's scale gives
// it; this program is per-monitor aware and would otherwise measure the
// window in physical pixels. On a display at 150 % a client that is not
// aware of the scale is 1.5 times larger to us than to itself: a click
// computed from mixed spaces lands elsewhere or outside the window. So every
// measure of a client window is taken in the window's own space, where the
// client's own lengths (its window sizes, the batch corner) hold as it
// draws them. They are not scaled by the window's DPI: a client that says
// it is aware of the scale may still draw in fixed pixels (Wine reports
// every program so), and one that is not is measured in its 96-DPI space.
#include <cstdint>
#include <optional>

#include "platform/Platform.h"

namespace quorvel {

// The calling thread works in another awareness while it lives.
class ThreadDpiAwarenessScope {
 public:
  ThreadDpiAwarenessScope(IDesktop& desktop, DpiAwareness awareness)
      : desktop_(desktop), before_(desktop.SetThreadDpiAwareness(awareness)) {}
  ~ThreadDpiAwarenessScope() { desktop_.SetThreadDpiAwareness(before_); }
  ThreadDpiAwarenessScope(const ThreadDpiAwarenessScope&) = delete;
  ThreadDpiAwarenessScope& operator=(const ThreadDpiAwarenessScope&) = delete;

 private:
  IDesktop& desktop_;
  DpiAwareness before_;
};

struct WindowSpace {
  Rect rect;  // the window's outer rectangle in its own coordinates
  // Drawn at another scale than its own (the system stretches a window not
  // aware of the monitor's scale): its sizes then round a pixel either way.
  bool stretched = false;
};

// The window as it stands now; none when it is gone.
std::optional<WindowSpace> MeasureWindowSpace(Platform& p, HWnd window);
// The rectangle it has when not minimised (IDesktop::GetRestoredWindowRect);
// none when the system cannot tell.
std::optional<WindowSpace> MeasureRestoredWindowSpace(Platform& p, HWnd window);

}  // namespace quorvel
