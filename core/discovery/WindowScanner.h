#pragma once
// The periodic discovery of the client's windows: the scan tick lists them and
// tells them apart by size, announcing chat windows to the main window and
// starting a popup's search at once; the announcement, handled later on the
// same thread, checks the window again and starts one offer search for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/discovery/ClientScan.h"

#include "core/discovery/OfferSearchThread.h"
#include "core/records/SharedRecords.h"
#include "core/records/WallClockWatch.h"
#include "platform/Platform.h"

namespace quorvel {

// The scan interval chosen in EdtCkFileTime, in milliseconds; 5 s for a text
// that is not a whole number.
std::uint32_t ScanIntervalMs(const Text& scanIntervalText);

class WindowScanner {
 public:
  WindowScanner(std::shared_ptr<const OfferSearchServices> services, HWnd mainWindow)
      : services_(std::move(services)), mainWindow_(mainWindow) {}

  // One tick of the scan timer, on the main thread. setInterval gets the timer's
  // interval first (a changed value restarts the timer's countdown there).
  // What the tick saw of the client comes back.
  ClientScan ScanTick(const Text& scanIntervalText, const std::function<void(std::uint32_t)>& setInterval);

  // The kAppNotifyChatWindow branch of the main window's kAppNotify
  // handler; other codes are left alone. True when a search was started.
  bool HandleAppNotify(const AppNotifyMessage& msg);

 private:
  // Whether the window is one of the client's chat windows, as the
  // announcement checks it (its class exactly, its executable's name).
  bool IsClientWindow(HWnd window);
  void FollowClientProcesses(ClientScan& scan);
  // What the run keeps for weeks: the ledger forgets the offers that ended
  // (once a minute, by the tick count), and the rows of offers waiting for a
  // round tell its time again once the wall clock was set.
  void TidyRun();

  std::shared_ptr<const OfferSearchServices> services_;
  HWnd mainWindow_;
  // The client processes of the last tick, and whether one of them has ended
  // since a client was last started.
  std::set<std::uint32_t> clientProcesses_;
  bool clientEnded_ = false;
  // The last list was read and held no client: until a window of the
  // client's class stands, the list is not read again.
  bool noClientListed_ = false;
  std::optional<std::uint32_t> lastForgetTick_;
  WallClockWatch wallClock_;
};

}  // namespace quorvel
