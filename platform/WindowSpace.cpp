#include "platform/WindowSpace.h"

namespace quorvel {

namespace {

template <class Measure>
std::optional<WindowSpace> MeasureInOwnSpace(Platform& p, HWnd window, Measure measure) {
  WindowSpace space;
  Rect physical;
  {
    const ThreadDpiAwarenessScope scope(p.desktop, DpiAwareness::PerMonitor);
    if (!measure(physical)) return std::nullopt;
  }
  const ThreadDpiAwarenessScope scope(p.desktop, p.desktop.GetWindowDpiAwareness(window));
  if (!measure(space.rect)) return std::nullopt;
  space.stretched = physical.Width() != space.rect.Width() || physical.Height() != space.rect.Height();
  return space;
}

}  // namespace

std::optional<WindowSpace> MeasureWindowSpace(Platform& p, HWnd window) {
  return MeasureInOwnSpace(p, window, [&](Rect& r) { return p.desktop.GetWindowRect(window, r); });
}

std::optional<WindowSpace> MeasureRestoredWindowSpace(Platform& p, HWnd window) {
  return MeasureInOwnSpace(p, window, [&](Rect& r) { return p.desktop.GetRestoredWindowRect(window, r); });
}

}  // namespace quorvel
