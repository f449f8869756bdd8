#include "core/UnitCheckFile.h"

#include <optional>

#include "core/Identity.h"
#include "core/NameTemplate.h"
#include "core/OfferWalk.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace qv {

namespace {

std::atomic<std::uint64_t> nextThreadId{1};

}  // namespace

std::uint64_t TRevFileThread::Create(std::shared_ptr<const OfferSearchServices> services, HWnd doHwnd) {
  const std::uint64_t id = nextThreadId.fetch_add(1);
  std::shared_ptr<TRevFileThread> self(new TRevFileThread(services, doHwnd));
  try {
    services->platform.threads.Start([self] { self->Execute(); });
  } catch (...) {
    // No thread, so nothing will ever take this window's waiting place.
    if (services->waiting) services->waiting->Remove(doHwnd);
    return 0;
  }
  return id;
}

void TRevFileThread::Execute() noexcept {
  try {
    Search();
  } catch (...) {
    // A receive-log statement failed, or the client's answers could not be
    // taken apart: this search ends here, quietly, and nothing is handed on.
  }
}

void TRevFileThread::Search() {
  Platform& p = services_->platform;
  std::unique_ptr<IComApartment> apartment;  // left after the lock, as it was joined after it
  std::unique_lock receive(services_->shared->ReceiveLock);
  if (services_->waiting) services_->waiting->Remove(txHwd);
  apartment = p.accessibility.JoinMultithreadedApartment();
  {
    // Released before the apartment is left, as COM requires.
    std::shared_ptr<IAccessible> root;
    if (p.accessibility.AccessibleObjectFromWindow(txHwd, win::OBJID_CLIENT, root) != kS_OK || !root) return;
    GetChildTree(root, GetAccChildCount(*root), 1, 0, Text{});
  }
  if (WtFile.empty() || !services_->saver) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  services_->saver->StartSave(std::move(WtFile), [done] { done->store(true); });
  WtFile.clear();
  AwaitSave(done);
}

// The walk's rules, and which of the client's answers it asks for, are the
// offer walk's; this thread only records what it finds.
void TRevFileThread::GetChildTree(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount,
                                  std::int32_t levl, std::int32_t iRole, Text fName) {
  OfferWalk walk(services_->platform.accessibility, *services_->roleTexts,
                 [this](const AccElement& control, const Text& file, const Text& action) {
                   RecordOffer(control, file, action);
                 });
  walk.Run(parent, childCount, levl, iRole, std::move(fName));
}

void TRevFileThread::RecordOffer(const AccElement& element, const Text& fName, const Text& action) {
  Platform& p = services_->platform;
  // The save automation clicks at this point; an offer whose control cannot be
  // placed would be clicked somewhere else in the client, so it is left for a
  // later walk, when the client can say where it is.
  Rect window;
  if (!p.desktop.GetWindowRect(txHwd, window)) return;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  if (element.object->accLocation(left, top, width, height, element.child) != kS_OK) return;

  TSaveFile offer;
  offer.QQ = GetProcessQQ(p, txHwd);
  offer.txHwd = txHwd;
  offer.RevFile = fName;
  offer.Action = action;
  offer.ActPoint = {left - window.left, top - window.top};
  offer.SavePath = services_->shared->GlobalConfig.Get()->SavePath;
  offer.Nick = ChatTitleToNick(p.desktop.GetWindowText(txHwd, 260).substr(0, 255));

  IOfferLog* log = services_->log.get();
  if (log && log->IsOpen()) {
    if (action == qq::kActionSaveAs) {
      offer.ID = log->InsertOffer(offer.QQ, offer.Nick, offer.RevFile);
    } else {
      const EarlierOffer earlier = log->FindEarlierTarget(offer.QQ, offer.RevFile);
      offer.ID = earlier.ID;
      offer.SaveFile = earlier.File;
    }
  }
  WtFile.push_back(std::move(offer));
}

void TRevFileThread::AwaitSave(const std::shared_ptr<std::atomic<bool>>& done) {
  IClock& clock = services_->platform.clock;
  const std::uint32_t start = clock.GetTickCount();
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  while (!done->load() && clock.GetTickCount() - start < kSaveWaitMs) clock.Sleep(kSaveWaitStepMs);
}

}  // namespace qv
