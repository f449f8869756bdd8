#pragma once
// The display scale of the simulated desktop: monitors with a position and a
// DPI each, and how a rectangle stored in physical pixels reads in the space
// of an awareness. The rules, as Windows documents them (Microsoft Learn,
// "High DPI Desktop Application Development on Windows" and "Mixed-Mode DPI
// Scaling and DPI-aware APIs", and the pages of each function):
//  - A window is laid out on one monitor's scale, the monitor it overlaps
//    most (MonitorFromWindow, MONITOR_DEFAULTTONEAREST); a window spanning two
//    monitors is scaled whole by that one's DPI.
//  - GetWindowRect, GetWindowPlacement and SetWindowPos work in the calling
//    thread's awareness (SetThreadDpiAwarenessContext): per-monitor aware
//    callers see physical pixels, others the window's monitor scaled to 96
//    DPI (not aware) or to the system DPI (system aware), about the monitor's
//    top-left corner, which keeps its place.
//  - GetDpiForWindow answers in the window's own awareness: 96 for a window
//    not aware of the scale, the system DPI for a system-aware one, its
//    monitor's DPI for a per-monitor aware one.
//  - A process computes its accessible objects' locations in its own space,
//    and nothing rescales a posted message: the client reads a posted point
//    in its own logical client coordinates (the fake clients' handlers do so).
//  - Messages posted or sent to a window of a process with higher rights are
//    dropped (User Interface Privilege Isolation): PostMessage fails with
//    ERROR_ACCESS_DENIED, SendMessage answers nothing.
#include <vector>

#include "platform/IDesktop.h"

namespace quorvel::sim {

struct SimMonitor {
  Rect rect{0, 0, 1920, 1080};  // physical pixels; the primary one has its corner at 0,0
  int dpi = 96;
};

class SimDisplays {
 public:
  SimDisplays() : monitors_{SimMonitor{}} {}

  void SetMonitors(std::vector<SimMonitor> monitors);
  void SetSystemDpi(int dpi) { systemDpi_ = dpi; }
  int SystemDpi() const { return systemDpi_; }

  // The monitor a window of this physical rectangle is laid out on.
  const SimMonitor& MonitorOf(const Rect& physical) const;
  // The DPI of an awareness's coordinates on that monitor.
  int SpaceDpi(DpiAwareness awareness, const SimMonitor& monitor) const;
  // A window's physical rectangle as a thread of that awareness reads it.
  Rect ToSpace(const Rect& physical, DpiAwareness awareness) const;
  // A rectangle given in that awareness for a window on the monitor of
  // `physicalNow`, in physical pixels.
  Rect FromSpace(const Rect& inSpace, DpiAwareness awareness, const Rect& physicalNow) const;

 private:
  std::vector<SimMonitor> monitors_;
  int systemDpi_ = 96;
};

}  // namespace quorvel::sim
