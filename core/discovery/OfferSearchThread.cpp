#include "core/discovery/OfferSearchThread.h"

#include <optional>

#include "core/client/Identity.h"
#include "core/discovery/OfferWalk.h"
#include "core/naming/NameTemplate.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/rules/OfferJudge.h"
#include "platform/WindowSpace.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

// How many unfinished rows of one chat and name are looked at for a resume.
constexpr int kResumeCandidates = 20;

// The row a "继续接收" goes on with: the same chat's newest unfinished row of
// the name whose target, or the client's temporary file for it, still stands;
// when none stands (a client that dropped what it had), the newest unfinished
// one of that chat. A common name (IMG_0001.jpg) matched by number and name
// alone would bind the resume to another contact's row, or to a file
// received long ago.
EarlierOffer ResumedRow(Platform& p, IOfferLog& log, const Offer& offer) {
  const auto rows = log.FindUnfinishedTargets(offer.qq, offer.nick, offer.offeredName, kResumeCandidates);
  for (const EarlierOffer& row : rows)
    if (!IsBlank(row.file) && (p.files.GetFileInfo(row.file) || p.files.GetFileInfo(TransferTempName(row.file))))
      return row;
  return rows.empty() ? EarlierOffer{} : rows.front();
}

// An offer holds its row while the client shows it in this window, or while
// a save batch or a watcher has it; a window that is gone (its client ended)
// is never met again, and the offer comes back in another one.
UnsavedOfferRows::Holder RowHolder(Platform& p, HWnd window, const std::shared_ptr<OfferTicket>& ticket) {
  return [&p, window, weak = std::weak_ptr<OfferTicket>(ticket)] {
    if (p.desktop.IsWindow(window)) return true;
    const auto held = weak.lock();
    if (!held) return false;
    const OfferTicket::Stage stage = held->CurrentStage();
    return stage == OfferTicket::Stage::InBatch || stage == OfferTicket::Stage::Watching;
  };
}

// A declined offer's row stays its own while this run lasts and its chat
// window stands. Met again in a later run (the rules judged afresh), or in a
// window of its client started again, the offer takes the row back: declined
// again, it must not add a row with every switch-on.
UnsavedOfferRows::Holder DeclinedRowHolder(Platform& p, HWnd window, std::shared_ptr<SharedState> shared,
                                           const std::shared_ptr<OfferLedger>& ledger) {
  return [&p, window, shared = std::move(shared), weak = std::weak_ptr<OfferLedger>(ledger)] {
    const auto run = weak.lock();
    return run && p.desktop.IsWindow(window) && shared->runConfiguration.Get()->offers == run;
  };
}

// A row's iDate as the log stamps it.
Text RowDateText(const LocalTime& t) {
  return IntToText(t.year) + u"-" + TwoDigitText(t.month) + u"-" + TwoDigitText(t.day) + u" " +
         TwoDigitText(t.hour) + u":" + TwoDigitText(t.minute) + u":" + TwoDigitText(t.second);
}

}  // namespace

namespace {

std::atomic<std::uint64_t> nextThreadId{1};

}  // namespace

std::uint64_t OfferSearchThread::Create(std::shared_ptr<const OfferSearchServices> services, HWnd chatWindow) {
  const std::uint64_t id = nextThreadId.fetch_add(1);
  std::shared_ptr<OfferSearchThread> self(new OfferSearchThread(services, chatWindow));
  services->shared->offerSearchThreads.Starting();
  try {
    services->platform.threads.Start([self] {
      self->Execute();
      self->services_->shared->offerSearchThreads.Ended();
    });
  } catch (...) {
    // No thread, so nothing will ever take this window's waiting place.
    if (services->waiting) services->waiting->Remove(chatWindow);
    services->shared->offerSearchThreads.Ended();
    return 0;
  }
  return id;
}

void OfferSearchThread::Execute() noexcept {
  try {
    Search();
  } catch (...) {
    // A receive-log statement failed, or the client's answers could not be
    // taken apart: this search ends here, quietly, and nothing is handed on.
  }
  ReleaseUnhanded();
}

void OfferSearchThread::ReleaseUnhanded() noexcept {
  for (auto& offer : batch_)
    if (offer.ticket) offer.ticket->BatchEnded();
  batch_.clear();
}

void OfferSearchThread::Search() {
  Platform& p = services_->platform;
  std::unique_ptr<IComApartment> apartment;  // left after the lock, as it was joined after it
  std::unique_lock receive(services_->shared->receiveLock);
  if (services_->waiting) services_->waiting->Remove(chatWindow_);
  config_ = services_->shared->runConfiguration.Get();
  // The window's batch is still being clicked: its points and rows are in
  // use, and a second batch behind it would click points read before the
  // first one changed the window.
  if (config_->offers && config_->offers->BatchInFlight(chatWindow_)) return;
  // A chat window that stops answering would hold this search, and with it
  // receiveLock and every other chat's search, for as long as it hangs.
  if (!WindowAnswers(p, chatWindow_)) return;
  apartment = p.accessibility.JoinMultithreadedApartment();
  {
    // Released before the apartment is left, as COM requires.
    std::shared_ptr<IAccessible> root;
    if (p.accessibility.AccessibleObjectFromWindow(chatWindow_, win::OBJID_CLIENT, root) != kS_OK || !root) return;
    const Text titleBefore = p.desktop.GetWindowText(chatWindow_, 260).substr(0, 255);
    const bool whole = SearchChildren(root, GetAccChildCount(*root), 1, 0, Text{});
    // A whole walk of one chat (a merged window did not switch to another
    // chat meanwhile) tells which ended offers the chat no longer shows: an
    // offer of the same name that comes later is a new one.
    const Text titleAfter = p.desktop.GetWindowText(chatWindow_, 260).substr(0, 255);
    if (config_->offers && whole && !unplaced_ && titleBefore == titleAfter)
      config_->offers->WalkMet(chatWindow_, ChatTitleToNick(titleAfter), metKeys_);
  }
  if (batch_.empty() || !services_->saver) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  services_->saver->StartSave(std::move(batch_), [done] { done->store(true); });
  batch_.clear();
  AwaitSave(done);
}

// The walk's rules, and which of the client's answers it asks for, are the
// offer walk's; this thread only records what it finds.
bool OfferSearchThread::SearchChildren(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount,
                                       std::int32_t treeDepth, std::int32_t enclosingRole, Text offeredName) {
  OfferWalk walk(services_->platform.accessibility, *services_->roleTexts,
                 [this](const AccElement& control, const Text& file, const Text& action) {
                   return RecordOffer(control, file, action) != Recorded::Skipped;
                 });
  walk.Run(parent, childCount, treeDepth, enclosingRole, std::move(offeredName));
  return !walk.CutShort();
}

OfferSearchThread::Recorded OfferSearchThread::RecordOffer(const AccElement& element, const Text& offeredName,
                                                     const Text& action) {
  Platform& p = services_->platform;
  // The save automation clicks at this point; an offer whose control cannot be
  // placed would be clicked somewhere else in the client, so it is left for a
  // later walk, when the client can say where it is.
  const std::optional<WindowSpace> space = MeasureWindowSpace(p, chatWindow_);
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  if (!space || element.object->accLocation(left, top, width, height, element.child) != kS_OK) {
    unplaced_ = true;
    return Recorded::Unplaced;
  }
  const Rect& window = space->rect;

  // A merged chat window shows one contact's chat after another under its
  // title: the offer is that chat's.
  const Text title = p.desktop.GetWindowText(chatWindow_, 260).substr(0, 255);
  std::shared_ptr<OfferTicket> ticket;
  if (config_->offers) {
    const int ordinal = met_[{action, offeredName}]++;
    const OfferKey key{chatWindow_, action, offeredName, ordinal, ChatTitleToNick(title)};
    metKeys_.insert(key);
    ticket = config_->offers->Admit(key);
    if (!ticket) {
      // One the save stage declined since (a folder) hands its row on here.
      KeepDeclinedRow(key);
      return Recorded::Skipped;
    }
  }

  Offer offer;
  offer.ticket = ticket;
  offer.qq = GetProcessQQ(p, chatWindow_);
  offer.chatWindow = chatWindow_;
  offer.offeredName = offeredName;
  offer.action = action;
  offer.controlPoint = {left - window.left, top - window.top};
  offer.targetFolder = config_->folderTemplate;
  offer.nick = ChatTitleToNick(title);

  // Judged before anything is clicked, on what the client shows; whether the
  // offer is a folder only its dialog tells, so that rule waits for the save
  // stage.
  if (const auto reason = DeclineReason(config_->rules, title, offeredName, OfferKind::Unknown)) {
    Decline(offer, *reason);
    return Recorded::Skipped;
  }

  // In the batch before the log is asked, so the ticket goes back to waiting
  // whatever the log does.
  batch_.push_back(std::move(offer));
  Offer& recorded = batch_.back();
  IOfferLog* log = services_->log.get();
  if (log && log->IsOpen()) {
    if (action == qq::kActionSaveAs) {
      // An offer tried before keeps the row it was given then.
      recorded.id = ticket ? ticket->Row() : 0;
      if (recorded.id == 0 && services_->unsaved)
        recorded.id = services_->unsaved->Take(recorded.qq, recorded.nick, recorded.offeredName, p.clock.Now());
      if (recorded.id == 0)
        recorded.id = log->InsertOfferAt(recorded.qq, recorded.nick, recorded.offeredName, p.clock.Now());
    } else {
      const EarlierOffer earlier = ResumedRow(p, *log, recorded);
      recorded.id = earlier.id;
      recorded.saveName = earlier.file;
    }
    // Kept after its client ends, the row must not go to another offer while
    // this one still has it (once for each offer: a row tried again is held).
    if (services_->unsaved && (!ticket || ticket->Row() != recorded.id))
      services_->unsaved->Hold(recorded.id, RowHolder(p, chatWindow_, ticket));
    if (ticket) ticket->SetRow(recorded.id);
  }
  return Recorded::Offer;
}

void OfferSearchThread::Decline(Offer& offer, const Text& reason) {
  Platform& p = services_->platform;
  IOfferLog* log = services_->log.get();
  try {
    if (log && log->IsOpen()) {
      // The row it had, in this run or an earlier one, else a new one: an
      // offer declined again keeps one row.
      offer.id = offer.ticket ? offer.ticket->Row() : 0;
      if (offer.id == 0 && offer.action == qq::kActionContinue) offer.id = ResumedRow(p, *log, offer).id;
      if (offer.id == 0 && services_->unsaved)
        offer.id = services_->unsaved->Take(offer.qq, offer.nick, offer.offeredName, p.clock.Now());
      if (offer.id == 0) offer.id = log->InsertOfferAt(offer.qq, offer.nick, offer.offeredName, p.clock.Now());
      if (offer.ticket) offer.ticket->SetRow(offer.id);
      log->RecordFailure(offer.id, offer.ticket ? offer.ticket->Tries() : 0, true, reason);
    }
  } catch (...) {
    // The log ends this search; the offer, not ended, is judged again.
    if (offer.ticket) offer.ticket->BatchEnded();
    throw;
  }
  if (!offer.ticket) return;
  offer.ticket->Declined();
  KeepDeclinedRow(offer.ticket->Key());
}

void OfferSearchThread::KeepDeclinedRow(const OfferKey& key) {
  if (!services_->unsaved || !config_->offers) return;
  const std::int32_t row = config_->offers->DeclinedRowToKeep(key);
  if (row <= 0) return;
  Platform& p = services_->platform;
  const Text nick = ChatTitleToNick(p.desktop.GetWindowText(chatWindow_, 260).substr(0, 255));
  services_->unsaved->Add(row, GetProcessQQ(p, chatWindow_), nick, key.name, RowDateText(p.clock.Now()));
  services_->unsaved->HoldOnly(row, DeclinedRowHolder(p, chatWindow_, services_->shared, config_->offers));
}

void OfferSearchThread::AwaitSave(const std::shared_ptr<std::atomic<bool>>& done) {
  IClock& clock = services_->platform.clock;
  const std::uint32_t start = clock.GetTickCount();
  // Differences of 32-bit ticks stay right across the 49.7-day wrap.
  while (!done->load() && clock.GetTickCount() - start < kSaveWaitMs) clock.Sleep(kSaveWaitStepMs);
}

}  // namespace quorvel
