#pragma once
// A window of the client in its own coordinates. The client answers every
// question about where its controls are (accLocation) and reads every point
// posted to it in the space its own awareness of the display's scale gives
// it; this program is per-monitor aware and would otherwise measure the
// window in physical pixels. On a display at 150 % a client that is not
// aware of the scale is 1.5 times larger to us than to itself: a click
// computed from mixed spaces lands elsewhere or outside the window. So every
// measure of a client window is taken in the window's own space, and every
// length of the client's layout (its window sizes, the batch corner) is
// scaled to that space's DPI.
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

inline constexpr int kLayoutDpi = 96;

struct WindowSpace {
  Rect rect;              // the window's outer rectangle in its own coordinates
  int dpi = kLayoutDpi;   // the scale of those coordinates
  // Drawn at another scale than its own (the system stretches a window not
  // aware of the monitor's scale): its sizes then round a pixel either way.
  bool stretched = false;

  // A length of the client's layout (given at 96 DPI) in this space.
  std::int32_t FromLayout(std::int32_t layoutPixels) const;
  // A length of this space in the client's layout pixels, rounded.
  std::int32_t ToLayout(std::int32_t pixels) const;
};

// The window as it stands now; none when it is gone.
std::optional<WindowSpace> MeasureWindowSpace(Platform& p, HWnd window);
// The rectangle it has when not minimised (IDesktop::GetRestoredWindowRect);
// none when the system cannot tell.
std::optional<WindowSpace> MeasureRestoredWindowSpace(Platform& p, HWnd window);

}  // namespace quorvel
