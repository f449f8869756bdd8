#pragma once
// The popup search runs on a worker thread of its own: its accessibility
// calls cross into the client, which may stop answering, and its wait for the
// client's dialog takes seconds; the main thread must keep answering messages
// and keep its scheduled shutdown on time meanwhile.
#include <memory>

#include "core/discovery/OfferSearchThread.h"

namespace quorvel {

// Starts ClickPopupSaveAs for popup on a thread that ends by itself, unless a
// search of that popup is still running (one per window, as with the chat
// windows' searches). True when a thread was started.
bool StartPopupSearch(const std::shared_ptr<const OfferSearchServices>& services, HWnd popup);

}  // namespace quorvel
