#include "core/UnitCheckFile.h"

#include <optional>

#include "core/Identity.h"
#include "core/NameTemplate.h"
#include "core/OfferLedger.h"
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
  ReleaseUnhanded();
}

void TRevFileThread::ReleaseUnhanded() noexcept {
  for (auto& offer : WtFile)
    if (offer.Ticket) offer.Ticket->BatchEnded();
  WtFile.clear();
}

void TRevFileThread::Search() {
  Platform& p = services_->platform;
  std::unique_ptr<IComApartment> apartment;  // left after the lock, as it was joined after it
  std::unique_lock receive(services_->shared->ReceiveLock);
  if (services_->waiting) services_->waiting->Remove(txHwd);
  config_ = services_->shared->GlobalConfig.Get();
  // The window's batch is still being clicked: its points and rows are in
  // use, and a second batch behind it would click points read before the
  // first one changed the window.
  if (config_->Offers && config_->Offers->BatchInFlight(txHwd)) return;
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
        if (RecordOffer(c.element, fName, name) != Recorded::Skipped) return;
        continue;
      }
      if (role.text == qq::kLinkRoleText) return;
    }

    if (leadsDeeper(i)) GetChildTree(c.element.object, *counts[i], levl + 1, iRole, fName);
  }
}

TRevFileThread::Recorded TRevFileThread::RecordOffer(const AccElement& element, const Text& fName,
                                                     const Text& action) {
  Platform& p = services_->platform;
  // The save automation clicks at this point; an offer whose control cannot be
  // placed would be clicked somewhere else in the client, so it is left for a
  // later walk, when the client can say where it is.
  Rect window;
  if (!p.desktop.GetWindowRect(txHwd, window)) return Recorded::Unplaced;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  if (element.object->accLocation(left, top, width, height, element.child) != kS_OK) return Recorded::Unplaced;

  std::shared_ptr<OfferTicket> ticket;
  if (config_->Offers) {
    const int ordinal = met_[{action, fName}]++;
    ticket = config_->Offers->Admit(OfferKey{txHwd, action, fName, ordinal});
    if (!ticket) return Recorded::Skipped;
  }

  TSaveFile offer;
  offer.Ticket = ticket;
  offer.QQ = GetProcessQQ(p, txHwd);
  offer.txHwd = txHwd;
  offer.RevFile = fName;
  offer.Action = action;
  offer.ActPoint = {left - window.left, top - window.top};
  offer.SavePath = config_->SavePath;
  offer.Nick = ChatTitleToNick(p.desktop.GetWindowText(txHwd, 260).substr(0, 255));

  // In the batch before the log is asked, so the ticket goes back to waiting
  // whatever the log does.
  WtFile.push_back(std::move(offer));
  TSaveFile& recorded = WtFile.back();
  IOfferLog* log = services_->log.get();
  if (log && log->IsOpen()) {
    if (action == qq::kActionSaveAs) {
      // An offer tried before keeps the row it was given then.
      recorded.ID = ticket ? ticket->Row() : 0;
      if (recorded.ID == 0) recorded.ID = log->InsertOffer(recorded.QQ, recorded.Nick, recorded.RevFile);
    } else {
      const EarlierOffer earlier = log->FindEarlierTarget(recorded.QQ, recorded.RevFile);
      recorded.ID = earlier.ID;
      recorded.SaveFile = earlier.File;
    }
    if (ticket) ticket->SetRow(recorded.ID);
  }
  return Recorded::Offer;
}

void TRevFileThread::AwaitSave(const std::shared_ptr<std::atomic<bool>>& done) {
  IClock& clock = services_->platform.clock;
  const std::uint32_t start = clock.GetTickCount();
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  while (!done->load() && clock.GetTickCount() - start < kSaveWaitMs) clock.Sleep(kSaveWaitStepMs);
}

}  // namespace qv
