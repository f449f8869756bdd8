#include "platform/WindowSpace.h"

namespace quorvel {

namespace {

std::int32_t MulDivRounded(std::int32_t value, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<std::int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

template <class Measure>
std::optional<WindowSpace> MeasureInOwnSpace(Platform& p, HWnd window, Measure measure) {
  WindowSpace space;
  Rect physical;
  {
    const ThreadDpiAwarenessScope scope(p.desktop, DpiAwareness::PerMonitor);
    if (!measure(physical)) return std::nullopt;
  }
  // The rectangle and the DPI are read in one awareness, so they agree even
  // when the window moves to another monitor between the calls.
  const ThreadDpiAwarenessScope scope(p.desktop, p.desktop.GetWindowDpiAwareness(window));
  if (!measure(space.rect)) return std::nullopt;
  const int dpi = p.desktop.GetDpiForWindow(window);
  space.dpi = dpi > 0 ? dpi : kLayoutDpi;
  space.stretched = physical.Width() != space.rect.Width() || physical.Height() != space.rect.Height();
  return space;
}

}  // namespace

std::int32_t WindowSpace::FromLayout(std::int32_t layoutPixels) const {
  return MulDivRounded(layoutPixels, dpi, kLayoutDpi);
}

std::int32_t WindowSpace::ToLayout(std::int32_t pixels) const { return MulDivRounded(pixels, kLayoutDpi, dpi); }

std::optional<WindowSpace> MeasureWindowSpace(Platform& p, HWnd window) {
  return MeasureInOwnSpace(p, window, [&](Rect& r) { return p.desktop.GetWindowRect(window, r); });
}

std::optional<WindowSpace> MeasureRestoredWindowSpace(Platform& p, HWnd window) {
  return MeasureInOwnSpace(p, window, [&](Rect& r) { return p.desktop.GetRestoredWindowRect(window, r); });
}

}  // namespace quorvel
