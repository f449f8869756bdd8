/*
 * Converts rectangles between physical pixels and the coordinates a DPI awareness sees. Both
 * directions first pick one monitor for the whole rectangle, by largest overlap or else by
 * distance, and then scale all four edges about that monitor's top-left corner.
 */
#include "platform/sim/SimDisplayScale.h"

#include <algorithm>
#include <cstdint>

namespace quorvel::sim {

namespace {

std::int64_t Overlap(const Rect& a, const Rect& b) {
  const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides must be positive, since two negative ones would multiply to a positive area.
  return w > 0 && h > 0 ? w * h : 0;
}

std::int64_t DistanceSquared(const Rect& window, const Rect& monitor) {
  const auto gap = [](std::int32_t lo, std::int32_t hi, std::int32_t from, std::int32_t to) -> std::int64_t {
    if (hi < from) return from - hi;
    if (lo > to) return lo - to;
    return 0;
  };
  const std::int64_t dx = gap(window.left, window.right, monitor.left, monitor.right);
  const std::int64_t dy = gap(window.top, window.bottom, monitor.top, monitor.bottom);
  return dx * dx + dy * dy;
}

// MulDiv's rounding, about the monitor's corner.
std::int32_t Scale(std::int32_t value, std::int32_t origin, int to, int from) {
  const std::int64_t offset = static_cast<std::int64_t>(value - origin) * to;
  const std::int64_t half = from / 2;
  // Division truncates toward zero, so half is added with the offset's sign: from 144 to 96 DPI an
  // offset of 100 gives (9600 + 72) / 144 = 67, and -100 gives -67.
  return origin + static_cast<std::int32_t>(offset >= 0 ? (offset + half) / from : (offset - half) / from);
}

Rect ScaleRect(const Rect& r, const SimMonitor& m, int to, int from) {
  return {Scale(r.left, m.rect.left, to, from), Scale(r.top, m.rect.top, to, from),
          Scale(r.right, m.rect.left, to, from), Scale(r.bottom, m.rect.top, to, from)};
}

}  // namespace

void SimDisplays::SetMonitors(std::vector<SimMonitor> monitors) {
  // MonitorOf calls front(), so the list must never be empty.
  if (monitors.empty()) monitors.push_back(SimMonitor{});
  monitors_ = std::move(monitors);
}

const SimMonitor& SimDisplays::MonitorOf(const Rect& physical) const {
  const SimMonitor* best = &monitors_.front();
  std::int64_t bestOverlap = -1;
  for (const SimMonitor& m : monitors_)
    if (const std::int64_t o = Overlap(physical, m.rect); o > bestOverlap) {
      bestOverlap = o;
      best = &m;
    }
  // Without overlap, best is still the first monitor, and the distance search starts from it; ties
  // keep the earlier one.
  if (bestOverlap > 0) return *best;
  for (const SimMonitor& m : monitors_)
    if (DistanceSquared(physical, m.rect) < DistanceSquared(physical, best->rect)) best = &m;
  return *best;
}

int SimDisplays::SpaceDpi(DpiAwareness awareness, const SimMonitor& monitor) const {
  switch (awareness) {
    case DpiAwareness::Unaware: return 96;
    case DpiAwareness::SystemAware: return systemDpi_;
    case DpiAwareness::PerMonitor: break;
  }
  return monitor.dpi;
}

Rect SimDisplays::ToSpace(const Rect& physical, DpiAwareness awareness) const {
  const SimMonitor& m = MonitorOf(physical);
  return ScaleRect(physical, m, SpaceDpi(awareness, m), m.dpi);
}

Rect SimDisplays::FromSpace(const Rect& inSpace, DpiAwareness awareness, const Rect& physicalNow) const {
  // The monitor comes from the window's present place, because scaled coordinates alone do not
  // tell which monitor's scale they use.
  const SimMonitor& m = MonitorOf(physicalNow);
  return ScaleRect(inSpace, m, m.dpi, SpaceDpi(awareness, m));
}

}  // namespace quorvel::sim
