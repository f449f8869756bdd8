#include "core/watching/CompletionWatcher.h"

#include <set>
#include <string_view>

#include "core/client/ClientDialogs.h"
#include "core/discovery/NameSearch.h"
#include "core/naming/NameTemplate.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/watching/ReceivedFileMark.h"
#include "core/watching/ReplySender.h"
#include "core/watching/ReplyText.h"
#include "platform/PathCase.h"
#include "platform/Primitives.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

void EndUndecided(const Offer& record) noexcept {
  try {
    // Undecided (blank target, or an error before the decision): the offer
    // may be taken again.
    if (record.ticket) record.ticket->WatchEnded();
  } catch (...) {
    // Nothing more can be done for it here.
  }
}

// A file named as the client names its temporary files: it stands while it
// is written, so it tells nothing by standing.
bool IsOwnTempName(const Text& target) { return FoldPathCase(target) == FoldPathCase(TransferTempName(target)); }

// What may stand around a name in the client's texts without being part of
// it: blanks, quotes, brackets and the separators of a sentence.
bool FramesName(char16_t c) {
  static constexpr std::u16string_view kFrames =
      u" \t\r\n\"'()<>[]{},;:!?\u3000\u201C\u201D\u2018\u2019\u300C\u300D\u300E\u300F\u300A\u300B\u3008\u3009"
      u"\u3010\u3011\uFF08\uFF09\uFF0C\u3002\uFF1A\uFF1B\uFF01\uFF1F\u3001";
  return kFrames.find(c) != std::u16string_view::npos;
}

// Whether the text holds the name whole: not as part of a longer name
// ("b.txt" in "xb.txt").
bool HoldsWholeName(const Text& said, const Text& name) {
  if (name.empty()) return false;
  for (auto at = said.find(name); at != Text::npos; at = said.find(name, at + 1)) {
    const auto end = at + name.size();
    if ((at == 0 || FramesName(said[at - 1])) && (end == said.size() || FramesName(said[end]))) return true;
  }
  return false;
}

}  // namespace

void CompletionWatcher::Create(std::shared_ptr<const SaveServices> services, std::shared_ptr<const RunConfiguration> config,
                             const Offer& record, TargetBefore before, TargetClaims::Claim claim) {
  Platform& p = services->platform;
  WatchedTransfer transfer{record, std::move(config), std::move(before), std::move(claim), p.clock.GetTickCount()};
  if (!services->transfers->Add(std::move(transfer))) return;
  try {
    p.threads.Start([services] { CompletionWatcher(services).Execute(); });
  } catch (...) {
    for (const auto& t : services->transfers->ThreadNotStarted()) EndUndecided(t.record);
  }
}

void CompletionWatcher::Execute() noexcept {
  try {
    // The accessibility searches of the client are made from this thread.
    const auto apartment = services_->platform.accessibility.JoinMultithreadedApartment();
    for (;;) {
      std::vector<WatchedTransfer> fresh;
      if (!services_->transfers->TakeNew(fresh, transfers_.size())) return;
      for (auto& w : fresh) {
        Transfer t;
        // The dialog told the kind; a resumed or batch transfer had none: it
        // is guessed as the client names such targets until something
        // stands at the target (a folder's name may hold a dot).
        t.kindKnown = w.record.kind != OfferKind::Unknown;
        t.folder = t.kindKnown ? w.record.kind == OfferKind::Folder : !HasExtension(w.record.saveName);
        t.since = w.handedOverTick;
        t.watched = std::move(w);
        transfers_.push_back(std::move(t));
      }
      Round();
      if (decidedThisRound_) RefreshRecords();
      decidedThisRound_ = false;
      DelayWithMessages(services_->platform, kWatchStepMs);
    }
  } catch (...) {
    // Only the platform can fail out here (the apartment, a wait): the
    // transfers not decided go back to their offers, and a later save starts
    // another thread.
    for (const auto& t : transfers_) EndUndecided(t.watched.record);
    for (const auto& t : services_->transfers->ThreadNotStarted()) EndUndecided(t.record);
  }
}

std::uint32_t CompletionWatcher::Now() { return services_->platform.clock.GetTickCount(); }

void CompletionWatcher::Round() {
  const std::uint32_t now = Now();
  TakeNotedBoxes();
  for (auto& t : transfers_) {
    // A transfer an error box named may be decided before its turn.
    if (t.done || t.phase != Phase::Settling) continue;
    if (now - t.since < static_cast<std::uint32_t>(kWatchSettleMs)) continue;
    if (IsBlank(t.watched.record.saveName)) {
      EndUndecided(t.watched.record);
      t.done = true;
      continue;
    }
    t.phase = Phase::Listed;
    t.since = t.grewAt = now;
    Grew(t);
    // The file-system test comes first: a finished file costs no walk.
    if (ArrivedWhileListed(t)) Decide(t, Outcome::Received);
  }

  // One look per chat that is due: its error boxes, the file-system test for
  // each of its listed transfers, then one walk for those still waiting. A
  // chat whose transfers all left its list is still looked at for boxes.
  std::map<HWnd, std::vector<Transfer*>> chats;
  for (auto& t : transfers_) {
    if (t.done || t.phase == Phase::Settling) continue;
    auto& listed = chats[t.watched.record.chatWindow];
    if (t.phase == Phase::Listed) listed.push_back(&t);
  }
  for (auto& [chat, listed] : chats) {
    bool anyFolder = listed.empty();
    for (const Transfer* t : listed) anyFolder = anyFolder || t->folder;
    Chat& c = chats_[chat];
    if (c.lastLook && now - *c.lastLook < (anyFolder ? kWatchFolderPollMs : kWatchFilePollMs)) continue;
    c.lastLook = now;
    LookAtChat(chat, listed, now);
  }

  for (auto& u : transfers_)
    if (!u.done && u.phase == Phase::Unlisted) DecideUnlisted(u, now);

  std::erase_if(transfers_, [](const Transfer& t) { return t.done; });
  std::erase_if(chats_, [this](const auto& chat) {
    for (const auto& t : transfers_)
      if (t.watched.record.chatWindow == chat.first) return false;
    return true;
  });
}

void CompletionWatcher::DecideUnlisted(Transfer& u, std::uint32_t now) {
  Platform& p = services_->platform;
  if (Grew(u)) u.since = u.grewAt = now;
  const std::uint32_t quiet = now - u.since;
  const Text& target = u.watched.record.saveName;
  const auto stands = p.files.GetFileInfo(target);
  const bool arrived = TargetArrived(u.watched.before, stands);
  // Either kind counts once the chat lists the transfer no more: the client
  // may deliver a folder offer as a file and the other way round.
  if (stands ? !stands->isDirectory : !u.folder) {
    // A file is renamed into place once whole. Its temporary file, while it
    // grows, tells that the transfer still runs, listed or not (a closed chat
    // window lists nothing); none may stand yet when the chat stopped
    // listing it, and the client may still be about to start or end it.
    if (arrived && !IsOwnTempName(target)) {
      Decide(u, Outcome::Received);
    } else if (u.growth && !IsOwnTempName(target)) {
      // A temporary file that stands still is a transfer that stalls, not
      // one that ended: a merged chat window switched to another contact's
      // tab no longer lists it, and the client goes on with it when the
      // sender does. The client removes a failed transfer's temporary file,
      // so it is waited on as a listed one is.
      if (now - u.grewAt >= kWatchStalledLimitMs) Decide(u, Outcome::Stalled);
    } else if (quiet >= kWatchTempGraceMs) {
      // A file offered under a temporary file's name is its own temporary
      // file: whole once it stood still for the grace.
      Decide(u, arrived ? Outcome::Received : Outcome::Failed);
    }
    return;
  }
  if (!stands) {
    // Nothing of the folder stands: one more look, or the grace when the
    // chat could not tell whether the client still goes on.
    if (quiet >= (u.blind ? kWatchTempGraceMs : kWatchFolderPollMs)) Decide(u, Outcome::Failed);
    return;
  }
  // The client fills the folder while the transfer runs, with moments
  // between two files when every file in it stands. Told by the chat that it
  // ended, it is received once it has not changed for a look's time; a file
  // named like the client's temporary files in it is the sender's own once
  // it stood still for the grace. Without the chat, only a long quiet says
  // the client is done.
  const auto content = u.folder ? u.folderSeen : ReadFolderContent(p, target);
  const std::uint32_t needed = u.blind                                        ? kWatchClosedChatFolderQuietMs
                               : !arrived || (content && content->writing) ? kWatchTempGraceMs
                                                                            : kWatchFolderPollMs;
  if (quiet >= needed) Decide(u, arrived ? Outcome::Received : Outcome::Failed);
}

bool CompletionWatcher::ChatReadable(HWnd chat) {
  Platform& p = services_->platform;
  if (!p.desktop.IsWindow(chat)) return false;
  // The test's own listing stands for the walk; a window it serves is read.
  if (services_->listedNames) return true;
  std::shared_ptr<IAccessible> root;
  return p.accessibility.AccessibleObjectFromWindow(chat, win::OBJID_CLIENT, root) == kS_OK && root;
}

void CompletionWatcher::KeepListed(Transfer& t, std::uint32_t now) {
  if (Grew(t))
    t.since = t.grewAt = now;
  else if (now - t.grewAt >= kWatchStalledLimitMs)
    Decide(t, Outcome::Stalled);
}

void CompletionWatcher::LookAtChat(HWnd chat, const std::vector<Transfer*>& listed, std::uint32_t now) {
  Platform& p = services_->platform;
  const bool exists = p.desktop.IsWindow(chat);
  // A chat window that does not answer cannot be asked, nor can its boxes be
  // closed; it still stands, and its transfers may still run, so they are
  // taken as listed.
  if (exists && !WindowAnswers(p, chat)) {
    for (Transfer* t : listed) KeepListed(*t, now);
    return;
  }
  std::vector<Transfer*> waiting;
  for (Transfer* t : listed) {
    if (ArrivedWhileListed(*t))
      Decide(*t, Outcome::Received);
    else
      waiting.push_back(t);
  }
  // A busy client shows its error box at any time, also after the save
  // stage looked; modal to the chat, it would keep the next click from it.
  if (exists) LookForClientBoxes(chat);
  std::erase_if(waiting, [](const Transfer* t) { return t->done; });
  if (waiting.empty()) return;
  std::set<Text> names;
  for (const Transfer* t : waiting) names.insert(t->watched.record.offeredName);
  std::set<Text> shown;
  if (services_->listedNames)
    shown = exists ? services_->listedNames(chat, names) : std::set<Text>{};
  else
    shown = ListedNamesInWindow(p, chat, names);
  std::optional<bool> readable;
  for (Transfer* t : waiting) {
    if (shown.count(t->watched.record.offeredName)) {
      KeepListed(*t, now);
      continue;
    }
    if (!readable) readable = ChatReadable(chat);
    t->phase = Phase::Unlisted;
    t->since = now;
    t->blind = !*readable;
  }
}

void CompletionWatcher::FollowKind(Transfer& t) {
  if (t.kindKnown) return;
  if (const auto stands = services_->platform.files.GetFileInfo(t.watched.record.saveName))
    t.folder = stands->isDirectory;
}

bool CompletionWatcher::Grew(Transfer& t) {
  FollowKind(t);
  const Text& target = t.watched.record.saveName;
  Platform& p = services_->platform;
  if (t.folder) {
    auto content = ReadFolderContent(p, target);
    const bool grew = content != t.folderSeen;
    t.folderSeen = std::move(content);
    return grew;
  }
  auto seen = p.files.GetFileInfo(TransferTempName(target));
  const bool grew = seen.has_value() != t.growth.has_value() ||
                    (seen && (seen->isDirectory != t.growth->isDirectory || seen->size != t.growth->size ||
                              seen->lastWriteTime != t.growth->lastWriteTime));
  t.growth = std::move(seen);
  return grew;
}

bool CompletionWatcher::ArrivedWhileListed(const Transfer& t) {
  if (t.folder && t.kindKnown) return false;
  const Text& target = t.watched.record.saveName;
  const auto now = services_->platform.files.GetFileInfo(target);
  return TargetArrived(t.watched.before, now) && !now->isDirectory && !IsOwnTempName(target);
}

void CompletionWatcher::TakeNotedBoxes() {
  for (auto& box : services_->transfers->TakeClientBoxes()) {
    // The save stage read and closed it: one naming no transfer watched here
    // has nothing left to decide.
    if (Transfer* named = TransferNamedIn(box.chat, box.said, box.tick)) RefusedByClient(*named, std::move(box.said));
  }
}

bool CompletionWatcher::NamesAnOfferOf(HWnd chat, const Text& said) {
  const auto current = services_->shared->runConfiguration.Get();
  if (!current->offers) return false;
  for (const Text& name : current->offers->NamesOf(chat))
    if (HoldsWholeName(said, name)) return true;
  return false;
}

bool CompletionWatcher::SaveStageIn(HWnd chat) {
  // The save stage reads every box of a chat it works in, before each click
  // and after each confirm, and hands the others' on: a box read here in
  // between could be about the offer it has just confirmed and not handed
  // over yet.
  const auto current = services_->shared->runConfiguration.Get();
  return current->offers && current->offers->BatchInFlight(chat);
}

void CompletionWatcher::LookForClientBoxes(HWnd chat) {
  Platform& p = services_->platform;
  if (SaveStageIn(chat)) return;
  HWnd last = 0;
  for (int i = 0; i < kWatchBoxesPerLook; ++i) {
    const HWnd box = FindClientMessageBox(p, chat);
    // One that did not close when asked is left for the next look.
    if (box == 0 || box == last) return;
    last = box;
    Text said = MessageBoxText(p, box);
    CloseDialogAndWait(p, box);
    Transfer* refused = TransferNamedIn(chat, said);
    if (refused == nullptr && !NamesAnOfferOf(chat, said)) {
      // A box naming none of the chat's offers is its only transfer's when
      // nothing of that one was written; else it cannot be told whose it
      // is, and it is closed, read, deciding nothing.
      Transfer* only = nullptr;
      int undecided = 0;
      for (Transfer& t : transfers_)
        if (!t.done && t.watched.record.chatWindow == chat && ++undecided == 1) only = &t;
      if (undecided == 1 && !WroteAnything(*only)) refused = only;
    }
    if (refused != nullptr) RefusedByClient(*refused, std::move(said));
  }
}

void CompletionWatcher::RefusedByClient(Transfer& t, Text said) {
  if (ArrivedWhileListed(t)) return;
  t.clientSaid = std::move(said);
  Decide(t, Outcome::RefusedByClient);
}

bool CompletionWatcher::WroteAnything(const Transfer& t) {
  Platform& p = services_->platform;
  const Text& target = t.watched.record.saveName;
  if (TargetArrived(t.watched.before, p.files.GetFileInfo(target))) return true;
  if (t.folder) return p.files.DirectoryExists(target);
  return p.files.GetFileInfo(TransferTempName(target)).has_value();
}

CompletionWatcher::Transfer* CompletionWatcher::TransferNamedIn(HWnd chat, const Text& said,
                                                               std::optional<std::uint32_t> readAt) {
  Transfer* named = nullptr;
  for (Transfer& t : transfers_) {
    const Text& name = t.watched.record.offeredName;
    if (t.done || t.watched.record.chatWindow != chat || !HoldsWholeName(said, name)) continue;
    // A box read before this transfer was handed over is about an earlier
    // try (differences of ticks stay right across the wrap).
    if (readAt && *readAt - t.watched.handedOverTick >= 0x80000000u) continue;
    // Of two transfers of the same name, the one that wrote nothing yet is
    // the likelier to be refused.
    if (named == nullptr || name.size() > named->watched.record.offeredName.size() ||
        (name.size() == named->watched.record.offeredName.size() && WroteAnything(*named) && !WroteAnything(t)))
      named = &t;
  }
  return named;
}

void CompletionWatcher::Decide(Transfer& t, Outcome outcome) noexcept {
  const Offer& record = t.watched.record;
  try {
    Platform& p = services_->platform;
    const ReplySettings& reply = t.watched.config->reply;
    ITargetLog* log = record.id != 0 ? services_->log.get() : nullptr;
    if (outcome == Outcome::Received) {
      // Marked before its row: a watch ended in between leaves the row to the
      // next start, which marks the file again (DeliveredWhileAway).
      const auto markNote = MarkReceivedFromChat(p, record.saveName, record.qq, record.nick);
      if (record.ticket) record.ticket->Received();
      // Today's count goes by the moment the file came, whenever the offer
      // was found and the statement written.
      if (log) log->MarkReceivedAt(record.id, p.clock.Now());
      if (log && markNote) log->AddNote(record.id, *markNote);
      if (reply.replyOnReceived) Answer(record, reply.receivedReply, log);
    } else {
      const OfferFailure failure = outcome == Outcome::Stalled           ? OfferFailure::TransferStalled
                                   : outcome == Outcome::RefusedByClient ? OfferFailure::ClientError
                                                                         : OfferFailure::TransferFailed;
      if (record.ticket) {
        const OfferTryResult result = record.ticket->Failed(failure);
        Text reason = FailureReason(failure, result, p.clock.Now());
        if (!t.clientSaid.empty()) reason += u"：" + t.clientSaid;
        record.ticket->SetReason(reason);
        if (services_->log) services_->log->RecordFailure(record.id, result.tries, result.givenUp, reason);
      }
      // Refused, the offer stays in the chat and is tried again, as when the
      // save stage met the box: the sender is not told it failed.
      if (outcome != Outcome::RefusedByClient && reply.replyOnFailure) Answer(record, reply.failedReply, log);
    }
    decidedThisRound_ = true;
  } catch (...) {
    // A failed row update or reply ends this file's watch quietly.
  }
  EndUndecided(record);
  // Done with: it leaves the list, and its target is free for other offers.
  t.done = true;
  t.watched.claim.reset();
}

bool CompletionWatcher::ChatShowsSender(const Offer& record) {
  // A row without a nick cannot be told from another contact's.
  const Text nick = TrimText(record.nick);
  if (nick.empty()) return true;
  const Text title = services_->platform.desktop.GetWindowText(record.chatWindow, 260).substr(0, 255);
  return TrimText(ChatTitleToNick(title)) == nick;
}

void CompletionWatcher::Answer(const Offer& record, const Text& tmpl, ITargetLog* log) {
  // A merged chat window types into the tab it shows: with another contact's
  // tab up, the reply would reach the wrong person. It is not typed, and the
  // offer's one reply stays due for a later outcome.
  if (!ChatShowsSender(record)) {
    if (log) log->AddNote(record.id, kReplyNotSentNote);
    return;
  }
  if (OutcomeReplyDue(record) && !SendWatchReply(record.chatWindow, tmpl, record.nick, record.offeredName) && log)
    log->AddNote(record.id, kReplyNotSentNote);
}

bool CompletionWatcher::OutcomeReplyDue(const Offer& record) {
  // One outcome reply per offer, whatever rounds of tries it goes through.
  return !record.ticket || record.ticket->TakeOutcomeReply();
}

bool CompletionWatcher::SendWatchReply(HWnd window, const Text& tmpl, const Text& nick, const Text& revFile) {
  return SendReply(services_->platform, *services_->shared, window, BuildWatchReply(tmpl, nick, revFile));
}

// Blocks until the main thread has reloaded the records, so the list shows
// the new states before the watcher looks again.
void CompletionWatcher::RefreshRecords() {
  const auto& refresh = services_->refreshRecords;
  if (!refresh) return;
  try {
    services_->platform.threads.Synchronize([&refresh] {
      try {
        refresh();
      } catch (...) {
        // Runs on the main thread: an error must not travel back to this one.
      }
    });
  } catch (...) {
    // The main thread could not be reached: the next refresh shows it all.
  }
}

}  // namespace quorvel
