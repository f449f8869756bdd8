#include "core/saving/SaveAutomationThread.h"

#include <map>
#include <set>
#include <utility>

#include "core/client/ClientDialogs.h"
#include "core/naming/NameTemplate.h"
#include "core/rules/OfferJudge.h"
#include "core/saving/BatchCornerClick.h"
#include "core/saving/BatchFolder.h"
#include "core/saving/StorageCheck.h"
#include "core/saving/MinimisedChat.h"
#include "core/watching/CompletionWatcher.h"
#include "core/watching/ReplySender.h"
#include "core/watching/ReplyText.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"

namespace quorvel {

namespace {

void Finish(const std::function<void()>& done) noexcept {
  if (!done) return;
  try {
    done();
  } catch (...) {
    // The waiting search's business; this thread ends either way.
  }
}

// Fewer offers are clicked one by one; a larger batch goes through one folder
// dialog opened from the chat window's corner, unless the client would then
// name a file unsafely: it names every file of that road itself.
bool TakesBatchRoad(Platform& p, const std::vector<Offer>& batch) {
  if (batch.size() < static_cast<std::size_t>(qq::kBatchThreshold)) return false;
  std::vector<Text> names;
  for (const auto& offer : batch)
    if (offer.action != qq::kActionContinue) names.push_back(offer.offeredName);
  return BatchRoadTakes(ExpandNameTemplate(p, batch.front().targetFolder, batch.front()), names);
}

}  // namespace

void SaveAutomationThread::Create(std::shared_ptr<const SaveServices> services, std::vector<Offer> batch,
                             std::function<void()> done) {
  auto config = services->shared->runConfiguration.Get();
  auto self = std::make_shared<SaveAutomationThread>(services, std::move(config), std::move(batch));
  try {
    services->platform.threads.Start([self, done] {
      self->Execute();
      Finish(done);
    });
  } catch (...) {
    // No thread: nobody may wait for one.
    Finish(done);
  }
}

void SaveThreadStarter::StartSave(std::vector<Offer> batch, std::function<void()> done) {
  SaveAutomationThread::Create(services_, std::move(batch), std::move(done));
}

SaveAutomationThread::~SaveAutomationThread() { ReleaseUntried(false); }

void SaveAutomationThread::Execute() noexcept {
  bool failed = false;
  try {
    std::lock_guard lock(services_->shared->saveLock);
    // The controls are looked up in the client's accessible tree from here.
    const auto apartment = services_->platform.accessibility.JoinMultithreadedApartment();
    Run();
  } catch (...) {
    // A failed row update or a client that could not be driven ends the batch
    // here; the offers not reached stay as the search recorded them.
    failed = true;
  }
  ReleaseUntried(failed);
}

void SaveAutomationThread::ReleaseUntried(bool afterError) noexcept {
  for (auto& offer : batch_) {
    if (!offer.ticket || offer.ticket->CurrentStage() != OfferTicket::Stage::InBatch) continue;
    if (afterError) {
      try {
        ReportFailure(offer, OfferFailure::SaveError);
      } catch (...) {
        // The log that failed the batch may fail here too; the try is counted.
      }
    }
    offer.ticket->BatchEnded();
  }
}

void SaveAutomationThread::ReportFailure(const Offer& offer, OfferFailure failure, const Text& detail) {
  if (!offer.ticket) return;
  const OfferTryResult result = offer.ticket->Failed(failure);
  if (!services_->log) return;
  Text reason = FailureReason(failure, result, services_->platform.clock.Now());
  if (!detail.empty()) reason += u"：" + detail;
  offer.ticket->SetReason(reason);
  services_->log->RecordFailure(offer.id, result.tries, result.givenUp, reason);
}

void SaveAutomationThread::Run() {
  Platform& p = services_->platform;
  if (batch_.empty()) return;
  // Not a word typed nor a click made for a folder that cannot take the
  // files; the offers go back untried for the scan that finds it fit.
  if (!StorageFolderReady(p, services_->shared->journal, services_->log.get(), batch_)) return;
  // A batch comes from one chat window; a minimised one is shown for it.
  const MinimisedChatShown shown(p, batch_.front().chatWindow);
  // With folders refused only an offer's own dialog tells a folder: each
  // offer is announced once its dialog has taken it, so that no declined
  // folder is, and the batch road, whose one dialog saves every offer the
  // chat shows, is not taken. Nor is it while the chat shows an offer the
  // rules declined.
  startReplyAtSave_ = FolderDeclineReason(config_->rules).has_value();
  const bool batchRoadKeepsRules =
      !startReplyAtSave_ && !(config_->offers && config_->offers->DeclinedIn(batch_.front().chatWindow));
  if (config_->reply.replyOnStart) {
    std::vector<Offer> announced;
    for (const Offer& offer : batch_)
      if (!startReplyAtSave_ || offer.action == qq::kActionContinue) announced.push_back(offer);
    SendStartReply(announced);
  }
  AcceptContinuedOffers();
  if (batchRoadKeepsRules && TakesBatchRoad(p, batch_)) {
    const HWnd chat = batch_.front().chatWindow;
    // A box of the chat would take the corner click as it takes any.
    ClearChatBeforeClick(chat);
    ClickBatchCorner(p, chat);
    std::set<HWnd>& sentBack = services_->shared->batchesSentBack;
    // A chat closed since its batch was sent back never comes again.
    std::erase_if(sentBack, [&p, chat](HWnd w) { return w != chat && !p.desktop.IsWindow(w); });
    if (SaveBatchToFolder(batch_)) {
      sentBack.erase(chat);
      return;
    }
    // Offers joined the chat since the walk: one by one, the batch would take
    // a dialog each. Sent back untried, it comes again with them from the
    // next look at the chat, as one batch; but only once in a row, so that a
    // chat where offers keep coming is still served.
    if (moreOffersShown_ && sentBack.insert(chat).second) return;
    sentBack.erase(chat);
  }
  SaveOneByOne();
}

void SaveAutomationThread::ClearChatBeforeClick(HWnd chat) {
  Platform& p = services_->platform;
  // The client shows its boxes one after another, the next as soon as the
  // last is closed: a look a moment after the last box must find none, or
  // the click meets the next one.
  for (int round = 0; round < kBoxRoundsBeforeClick; ++round) {
    std::vector<Text> read = CloseChatDialogs(p, chat);
    if (read.empty()) return;
    // Read, each goes to the watcher of the transfer it is about.
    for (Text& said : read) services_->transfers->NoteClientBox(chat, std::move(said), p.clock.GetTickCount());
    DelayWithMessages(p, kDialogPollMs);
  }
}

void SaveAutomationThread::SaveOneByOne() {
  Platform& p = services_->platform;
  std::map<std::pair<Text, Text>, int> accepted;
  for (const auto& offer : batch_) {
    if (offer.action == qq::kActionContinue) {
      // Resumed at its click already. Clicking its place again could press
      // what the client shows there now (a cancel button); a dialog it
      // opened after all is filled for it.
      if (ChatHasDialog(p, offer.chatWindow)) SaveOneOffer(offer);
      continue;
    }
    // A dialog that opened too late for the offer before would take this
    // click's place: the client ignores clicks while it is open. A box the
    // client showed meanwhile is about a transfer confirmed before: its
    // watcher decides it.
    ClearChatBeforeClick(offer.chatWindow);
    OfferFailure why{};
    const auto at = WhereToClick(offer, accepted[{offer.action, offer.offeredName}], why);
    if (!at) {
      ReportFailure(offer, why);
      continue;
    }
    // The client shows the box about the offer saved before a moment after
    // its dialog closed, maybe only while the walk above ran.
    ClearChatBeforeClick(offer.chatWindow);
    PostMouseClick(p, offer.chatWindow, at->x, at->y, true);
    const auto whereNow = [&] {
      OfferFailure ignored{};
      return WhereToClick(offer, accepted[{offer.action, offer.offeredName}], ignored);
    };
    const OfferClick click{*at, whereNow};
    if (SaveOneOffer(offer, &click)) ++accepted[{offer.action, offer.offeredName}];
  }
}

// A resumed transfer needs no dialog: the client goes on writing to the
// target recorded for the earlier attempt.
void SaveAutomationThread::AcceptContinuedOffers() {
  Platform& p = services_->platform;
  std::map<Text, int> accepted;
  for (const auto& offer : batch_) {
    if (offer.action != qq::kActionContinue) continue;
    OfferFailure why{};
    const auto at = WhereToClick(offer, accepted[offer.offeredName], why);
    if (!at) {
      ReportFailure(offer, why);
      continue;
    }
    ++accepted[offer.offeredName];
    TargetBefore before = ReadTargetBefore(p, offer.saveName);
    auto claim = ClaimArrival(*services_->claims, offer.saveName);
    PostMouseClick(p, offer.chatWindow, at->x, at->y, true);
    if (offer.ticket) offer.ticket->Saved();
    CompletionWatcher::Create(services_, config_, offer, std::move(before), std::move(claim));
  }
}

std::optional<Point> SaveAutomationThread::WhereToClick(const Offer& offer, int acceptedBefore, OfferFailure& why) {
  if (!WindowAnswers(services_->platform, offer.chatWindow)) {
    why = OfferFailure::NotAnswering;
    return std::nullopt;
  }
  why = OfferFailure::ControlGone;
  if (!services_->locateControls) return offer.controlPoint;
  const int ordinal = offer.ticket ? offer.ticket->Key().ordinal : 0;
  if (ordinal < acceptedBefore) return std::nullopt;
  return FindControl(services_->locateControls(offer.chatWindow), offer.action, offer.offeredName, ordinal - acceptedBefore);
}

void SaveAutomationThread::Decline(const Offer& offer, const Text& reason) {
  if (offer.ticket) offer.ticket->Declined();
  if (services_->log) services_->log->RecordFailure(offer.id, offer.ticket ? offer.ticket->Tries() : 0, true, reason);
}

void SaveAutomationThread::SendStartReply(const std::vector<Offer>& offers) {
  // A batch sent back, and every later round of tries of an offer, come here
  // again: only the offers whose contact has not been told yet are named, and
  // an offer is named once even when the reply could not be sent (its row
  // says so) rather than twice in a chat that took the first half.
  std::vector<Offer> untold;
  for (const Offer& offer : offers)
    if (!offer.ticket || offer.ticket->TakeStartReply()) untold.push_back(offer);
  if (untold.empty()) return;
  if (SendReply(services_->platform, *services_->shared, untold.front().chatWindow,
                BuildStartReply(config_->reply.startReply, untold)) ||
      !services_->log)
    return;
  for (const Offer& offer : untold)
    if (offer.id != 0) services_->log->AddNote(offer.id, kReplyNotSentNote);
}

void SaveAutomationThread::RecordTarget(const Offer& offer, const Text& path, const Text& file) {
  if (services_->log) services_->log->SetTarget(offer.id, path, file);
}

void SaveAutomationThread::RecordAndWatch(const Offer& record, const Text& path, const Text& file,
                                     TargetBefore before, TargetClaims::Claim claim, bool targetRecorded) {
  if (!targetRecorded) RecordTarget(record, path, file);
  // Its dialog, now closed, showed what it is: the chat takes the reply again.
  if (startReplyAtSave_ && config_->reply.replyOnStart && record.action != qq::kActionContinue)
    SendStartReply({record});
  if (record.ticket) record.ticket->Saved();
  CompletionWatcher::Create(services_, config_, record, std::move(before), std::move(claim));
}

bool SaveAutomationThread::InUse(const Text& path) const { return services_->claims->IsClaimed(path); }

}  // namespace quorvel
