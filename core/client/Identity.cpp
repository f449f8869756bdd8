/*
 * Traces a window to its process, then to that process's executable or to the number in its marker
 * window's title. Both lookups start from the process id and fall back to a weaker answer instead
 * of failing.
 */
#include "core/client/Identity.h"

#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

Text GetWindowExePath(Platform& p, HWnd window) {
  std::uint32_t processId = 0;
  p.desktop.GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return {};
  const Text candidate = p.processes.GetProcessImagePath(processId, 261).value_or(Text{});
  if (!candidate.empty() && p.files.FileExists(candidate)) return candidate;
  // Access refused or a path cut at 260 characters: the snapshot still knows
  // the executable's file name.
  const auto snapshot = p.processes.SnapshotProcesses();
  // Without a snapshot the unconfirmed path is still returned, which may be empty.
  if (!snapshot) return candidate;
  for (const auto& entry : *snapshot)
    if (entry.processId == processId) return entry.exeFile.substr(0, 260);
  return candidate;
}

Text GetProcessQQ(Platform& p, HWnd window) {
  std::uint32_t processId = 0;
  p.desktop.GetWindowThreadProcessId(window, &processId);
  if (p.desktop.GetClassName(window, 255) != qq::kWindowClass) return u"0";
  for (HWnd w = FirstWindowOfForegroundLevel(p); w != 0; w = p.desktop.GetWindow(w, win::GW_HWNDNEXT)) {
    const Text title = p.desktop.GetWindowText(w, 255);
    if (title.empty() || !ContainsText(title, qq::kMarkerTitle)) continue;
    std::uint32_t markerProcess = 0;
    p.desktop.GetWindowThreadProcessId(w, &markerProcess);
    // Several clients can run at once, each with its own marker; only the one of this window's
    // process counts.
    if (markerProcess != processId) continue;
    // A marker without "prefix_" carries no number; another marker may.
    const auto lead = title.find(qq::kMarkerNumberLead);
    if (lead == Text::npos) continue;
    // Takes all that follows the lead, digits or not: "prefix_12345" gives "12345".
    return title.substr(lead + std::char_traits<char16_t>::length(qq::kMarkerNumberLead), 255);
  }
  return u"0";
}

}  // namespace quorvel
