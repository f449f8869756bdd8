/*
 * Reserves the popup's place in the shared set before starting the worker, which gives it back
 * when its search ends or throws.
 */
#include "core/discovery/PopupSearchThread.h"

#include "core/discovery/PopupSearch.h"

namespace quorvel {

bool StartPopupSearch(const std::shared_ptr<const OfferSearchServices>& services, HWnd popup) {
  const auto& running = services->popups;
  if (running && !running->TryAdd(popup)) return false;
  try {
    services->platform.threads.Start([services, popup] {
      try {
        // Stays in scope until the search returns, because its accessibility calls need the joined
        // apartment.
        const auto apartment = services->platform.accessibility.JoinMultithreadedApartment();
        ClickPopupSaveAs(services->platform, popup, &services->shared->saveLock);
      } catch (...) {
        // A client that cannot be read ends this search quietly.
      }
      if (services->popups) services->popups->Remove(popup);
    });
  } catch (...) {
    // No worker exists to free the place; left taken, it would refuse later searches of this
    // popup.
    if (running) running->Remove(popup);
    return false;
  }
  return true;
}

}  // namespace quorvel
