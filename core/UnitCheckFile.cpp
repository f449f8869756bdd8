#include "core/UnitCheckFile.h"

#include <optional>

#include "core/Identity.h"
#include "core/NameTemplate.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace qv {

namespace {

std::atomic<std::uint64_t> nextThreadId{1};

bool IsActionName(const Text& name) { return name == qq::kActionSaveAs || name == qq::kActionContinue; }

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

// The walk asks the client only what can still change its outcome. A level is
// first looked at from its end for the last child that can still matter: one
// that may be the control of an offer (it bears a control's name) or leads to
// deeper elements. The children after it are neither controls nor ways down, so
// whatever their roles, nothing the walk records depends on them, and their
// roles are never asked for. Names and child counts read on the way are kept
// for the walk proper, which goes through the level in order up to that child.
void TRevFileThread::GetChildTree(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount,
                                  std::int32_t levl, std::int32_t iRole, Text fName) {
  IAccessibility& acc = services_->platform.accessibility;
  const std::vector<AccChild> children = EnumAccChildren(acc, parent, childCount);
  const bool deeperAllowed = levl < kMaxAccTreeDepth;

  std::vector<std::optional<Text>> names(children.size());
  std::vector<std::optional<std::int32_t>> counts(children.size());
  auto nameOf = [&](std::size_t i) -> const Text& {
    if (!names[i]) GetAccName(acc, *children[i].element.object, children[i].element.child, names[i].emplace());
    return *names[i];
  };
  auto leadsDeeper = [&](std::size_t i) {
    if (!children[i].hasObject || !deeperAllowed) return false;
    if (!counts[i]) counts[i] = GetAccChildCount(*children[i].element.object);
    return *counts[i] > 0;
  };
  auto skipped = [](const Text& name) { return name == qq::kMessageView || ContainsText(name, qq::kSearchBoxMark); };

  std::size_t end = children.size();  // one past the last child that can matter
  for (; end > 0; --end) {
    const Text& name = nameOf(end - 1);
    if (skipped(name)) continue;
    if (IsActionName(name) || leadsDeeper(end - 1)) break;
  }

  for (std::size_t i = 0; i < end; ++i) {
    const AccChild& c = children[i];
    const Text& name = nameOf(i);
    if (skipped(name)) continue;

    if (name != kAccNoName) {
      const AccRole role = ReadAccRole(acc, *services_->roleTexts, *c.element.object, c.element.child);
      if (role.number == qq::kRoleListItem) {
        iRole = qq::kRoleListItem;
        fName = name;
      }
      if (iRole == qq::kRoleListItem && (role.number == qq::kRolePushButton || role.number == qq::kRoleStaticText) &&
          IsActionName(name)) {
        RecordOffer(c.element, fName, name);
        return;
      }
      if (role.number == qq::kRoleLink) return;
    }

    if (leadsDeeper(i)) GetChildTree(c.element.object, *counts[i], levl + 1, iRole, fName);
  }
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
