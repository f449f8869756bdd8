#pragma once
// What the save automation and the completion watchers share. Every such
// thread holds it, so none of it goes away while a save or a watch still runs.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/discovery/OfferLocator.h"
#include "core/naming/TargetClaims.h"
#include "core/records/SharedRecords.h"
#include "core/watching/TargetLog.h"
#include "core/watching/WatchedTransfers.h"
#include "platform/Platform.h"

namespace quorvel {

struct SaveServices {
  Platform& platform;
  std::shared_ptr<SharedState> shared;
  std::shared_ptr<ITargetLog> log;  // none: targets are neither recorded nor marked
  // Which of these names the chat window still lists outside its message view
  // and search boxes, i.e. which transfers the client still shows, from one
  // look at the window. Asked on a thread that has joined COM. None:
  // ListedNamesInWindow over the platform.
  std::function<std::set<Text>(HWnd window, const std::set<Text>& names)> listedNames;
  // The main window's reload of its record list and today's count; run on the
  // main thread through IThreads::Synchronize. None: nothing to refresh.
  std::function<void()> refreshRecords;
  // The targets of this process's transfers that are still being watched.
  std::shared_ptr<TargetClaims> claims = std::make_shared<TargetClaims>();
  // Where the window's offer controls are now, looked up right before each
  // click; asked on a thread that has joined COM. None: the points the offer
  // search read are clicked as they are.
  std::function<std::vector<LocatedControl>(HWnd window)> locateControls{};
  // Every offer the window shows, placed or not; none when it cannot be read
  // whole. Asked on a thread that has joined COM. Unset: the offers the walk
  // found are taken for all the window shows.
  std::function<std::optional<std::vector<ShownOffer>>(HWnd window)> listShownOffers{};
  // The transfers the completion watcher still has, and whether its thread runs.
  std::shared_ptr<WatchedTransfers> transfers = std::make_shared<WatchedTransfers>();
};

}  // namespace quorvel
