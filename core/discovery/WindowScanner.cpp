#include "core/discovery/WindowScanner.h"

#include <cstdlib>

#include "core/client/Identity.h"
#include "core/discovery/PopupSearchThread.h"
#include "core/records/OfferLedger.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WindowSpace.h"

namespace quorvel {

namespace {

// The popup is told by its exact size; stretched by the system to the
// monitor's scale it may round a pixel either way.
bool IsPopupSize(const WindowSpace& space) {
  const std::int32_t slack = space.stretched ? 1 : 0;
  return std::abs(space.rect.Width() - qq::kPopupWidth) <= slack &&
         std::abs(space.rect.Height() - qq::kPopupHeight) <= slack;
}

}  // namespace

std::uint32_t ScanIntervalMs(const Text& scanIntervalText) {
  constexpr std::uint32_t kDefaultSeconds = 5;
  const Text& text = scanIntervalText;
  std::size_t i = (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
  if (i == text.size()) return kDefaultSeconds * 1000;
  std::int64_t seconds = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return kDefaultSeconds * 1000;
    seconds = seconds * 10 + (text[i] - u'0');
    if (seconds > 0x7FFFFFFF) return kDefaultSeconds * 1000;
  }
  if (text[0] == u'-') seconds = -seconds;
  return static_cast<std::uint32_t>(seconds * 1000);
}

ClientScan WindowScanner::ScanTick(const Text& scanIntervalText,
                                         const std::function<void(std::uint32_t)>& setInterval) {
  Platform& p = services_->platform;
  if (setInterval) setInterval(ScanIntervalMs(scanIntervalText));
  ClientScan scan;
  FollowClientProcesses(scan);
  TidyRun();
  // Every level of the z-order: a chat the user pinned on top is a chat too.
  for (const HWnd window : GetAllTopWindows(p, qq::kWindowClass, Text{}, true)) {
    // A minimised chat measures only its caption bar; it is told by the size
    // it has on the screen when restored, and its offers are taken all the
    // same (the save stage restores it for the clicks). Where the system
    // cannot tell that size, the window may be a chat: its offer search
    // decides by what the window holds.
    //
    // Sizes are the client's own: measured in the window's coordinates,
    // whatever the display's scale and the client's awareness of it.
    const bool minimised = p.desktop.IsIconic(window);
    const std::optional<WindowSpace> space =
        minimised ? MeasureRestoredWindowSpace(p, window) : MeasureWindowSpace(p, window);
    if (!space && !minimised) continue;  // gone meanwhile
    const std::int32_t width = space ? space->rect.Width() : 0;
    const std::int32_t height = space ? space->rect.Height() : 0;
    if (!space || (width >= qq::kChatMinWidth && height >= qq::kChatMinHeight)) {
      // No offer of a client that cannot be clicked is searched, so none is
      // tried; they are found once it runs normally again.
      if (p.desktop.RunsWithHigherRights(window)) {
        if (IsClientWindow(window)) ++scan.chatWindowsAboveUs;
        continue;
      }
      p.desktop.PostMessage(mainWindow_, kAppNotify, kAppNotifyChatWindow, static_cast<std::intptr_t>(window));
      if (IsClientWindow(window)) ++scan.chatWindows;
    }
    if (!minimised && space && IsPopupSize(*space) && !p.desktop.RunsWithHigherRights(window))
      StartPopupSearch(services_, window);
  }
  return scan;
}

void WindowScanner::TidyRun() {
  constexpr std::uint32_t kForgetEveryMs = 60 * 1000;
  Platform& p = services_->platform;
  const auto run = services_->shared->runConfiguration.Get();
  if (!run->offers) return;
  const std::uint32_t tick = p.clock.GetTickCount();
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  if (!lastForgetTick_ || tick - *lastForgetTick_ >= kForgetEveryMs) {
    lastForgetTick_ = tick;
    run->offers->ForgetEnded([&p](HWnd window) { return p.desktop.IsWindow(window); });
  }
  const LocalTime now = p.clock.Now();
  if (!wallClock_.Moved(tick, now) || !services_->log) return;
  try {
    for (const PendingRetry& retry : run->offers->RetryReasons(now))
      services_->log->RecordFailure(retry.row, retry.tries, true, retry.reason);
  } catch (...) {
    // A log that refuses now is written when it answers again; a reason
    // not told again here is told at the next change of the clock.
  }
}

bool WindowScanner::IsClientWindow(HWnd window) {
  Platform& p = services_->platform;
  if (p.desktop.GetClassName(window, 255) != qq::kWindowClass) return false;
  const Text exeName = ExtractFileName(GetWindowExePath(p, window));
  return !exeName.empty() && SameTextIgnoreCase(exeName, qq::kExeName);
}

void WindowScanner::FollowClientProcesses(ClientScan& scan) {
  // The process list is the dearest thing an idle scan reads (the system
  // gathers every process and thread for it). A client that starts shows
  // a window of its class before it can offer anything: while none stands,
  // the one known not running has not started.
  if (noClientListed_) {
    const Text windowClass = qq::kWindowClass;
    if (services_->platform.desktop.FindWindow(&windowClass, nullptr) == 0) {
      scan.process = ClientScan::Process::NotRunning;
      return;
    }
  }
  const auto processes = services_->platform.processes.SnapshotProcesses();
  if (!processes) {
    noClientListed_ = false;
    return;  // unknown: nothing is claimed either way
  }
  std::set<std::uint32_t> now;
  for (const ProcessEntry& entry : *processes)
    if (SameTextIgnoreCase(entry.exeFile, qq::kExeName)) now.insert(entry.processId);
  for (const std::uint32_t before : clientProcesses_)
    if (!now.count(before)) scan.processEnded = clientEnded_ = true;
  for (const std::uint32_t id : now)
    if (!clientProcesses_.count(id) && clientEnded_) {
      scan.processStartedAgain = true;
      clientEnded_ = false;
    }
  scan.process = now.empty() ? ClientScan::Process::NotRunning : ClientScan::Process::Running;
  noClientListed_ = now.empty();
  clientProcesses_ = std::move(now);
}

bool WindowScanner::HandleAppNotify(const AppNotifyMessage& msg) {
  if (msg.wParam != kAppNotifyChatWindow) return false;
  Platform& p = services_->platform;
  const auto window = static_cast<HWnd>(msg.lParam);
  if (!p.desktop.IsWindow(window) || !IsClientWindow(window)) return false;
  if (services_->waiting && !services_->waiting->TryAdd(window)) return false;
  const std::uint64_t thread = OfferSearchThread::Create(services_, window);
  if (thread == 0) return false;
  services_->shared->offerSearchThreads.Append(thread);
  return true;
}

}  // namespace quorvel
