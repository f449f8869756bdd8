#include "core/watching/CompletionWatcher.h"

#include <set>

#include "core/client/ClientDialogs.h"
#include "core/discovery/NameSearch.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/watching/ReceivedFileMark.h"
#include "core/watching/ReplySender.h"
#include "core/watching/ReplyText.h"
#include "platform/Primitives.h"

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
        // The dialog told the kind; a resumed or batch transfer had none, and
        // its target is taken as the client names such targets.
        t.folder = w.record.kind == OfferKind::Unknown ? !HasExtension(w.record.saveName)
                                                       : w.record.kind == OfferKind::Folder;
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
  Platform& p = services_->platform;
  const std::uint32_t now = Now();
  for (auto& t : transfers_) {
    // A transfer an error box named may be decided before its turn.
    if (t.done) continue;
    if (t.phase == Phase::Settling) {
      if (now - t.since < static_cast<std::uint32_t>(kWatchSettleMs)) continue;
      if (IsBlank(t.watched.record.saveName)) {
        EndUndecided(t.watched.record);
        t.done = true;
        continue;
      }
      t.phase = Phase::Listed;
      t.since = now;
      Grew(t);
      // The file-system test comes first: a finished file costs no walk.
      if (ArrivedNow(t)) {
        Decide(t, Outcome::Received);
        continue;
      }
      // A busy client shows its error box only after the save stage looked.
      RefusedByClient(t);
    }
  }
  std::map<HWnd, std::vector<Transfer*>> listed;
  for (auto& t : transfers_)
    if (!t.done && t.phase == Phase::Listed) listed[t.watched.record.chatWindow].push_back(&t);

  // One look per chat that is due: the file-system test for each of its
  // transfers, then one walk for those still waiting.
  for (auto& [chat, waiting] : listed) {
    bool anyFolder = false;
    for (const Transfer* t : waiting) anyFolder = anyFolder || t->folder;
    Chat& c = chats_[chat];
    if (c.lastLook && now - *c.lastLook < (anyFolder ? kWatchFolderPollMs : kWatchFilePollMs)) continue;
    c.lastLook = now;
    std::vector<Transfer*> left;
    for (Transfer* t : waiting) {
      if (ArrivedNow(*t))
        Decide(*t, Outcome::Received);
      else
        left.push_back(t);
    }
    if (!left.empty()) LookAtChat(chat, left, now);
  }

  for (auto& u : transfers_) {
    if (u.done || u.phase != Phase::Unlisted) continue;
    if (u.folder) {
      // The client fills the folder while the transfer runs, the chat window
      // closed or not, with moments between two files when every file in it
      // stands: it is received once it has not changed for a look's time.
      if (Grew(u)) u.since = now;
      const std::uint32_t quiet = now - u.since;
      if (quiet >= kWatchFolderPollMs && ArrivedNow(u))
        Decide(u, Outcome::Received);
      else if (quiet >= (u.folderSeen ? kWatchTempGraceMs : kWatchFolderPollMs))
        Decide(u, Outcome::Failed);
      continue;
    }
    if (ArrivedNow(u)) {
      Decide(u, Outcome::Received);
      continue;
    }
    // The temporary file: while it grows the transfer still runs, whether or
    // not the chat lists it (a closed chat window lists nothing).
    if (!p.files.GetFileInfo(TransferTempName(u.watched.record.saveName))) {
      Decide(u, Outcome::Failed);
      continue;
    }
    if (Grew(u)) u.since = now;
    if (now - u.since >= kWatchTempGraceMs) Decide(u, Outcome::Failed);
  }

  std::erase_if(transfers_, [](const Transfer& t) { return t.done; });
  std::erase_if(chats_, [this](const auto& chat) {
    for (const auto& t : transfers_)
      if (t.watched.record.chatWindow == chat.first) return false;
    return true;
  });
}

void CompletionWatcher::LookAtChat(HWnd chat, std::vector<Transfer*>& transfers, std::uint32_t now) {
  Platform& p = services_->platform;
  std::set<Text> names;
  for (const Transfer* t : transfers) names.insert(t->watched.record.offeredName);
  std::set<Text> listed;
  // A chat window that does not answer cannot be asked; it still stands, and
  // its transfers may still run, so they are taken as listed.
  if (p.desktop.IsWindow(chat) && !WindowAnswers(p, chat))
    listed = names;
  else if (services_->listedNames)
    listed = services_->listedNames(chat, names);
  else
    listed = ListedNamesInWindow(p, chat, names);
  for (Transfer* t : transfers) {
    if (listed.count(t->watched.record.offeredName)) {
      if (Grew(*t))
        t->since = now;
      else if (now - t->since >= kWatchStalledLimitMs)
        Decide(*t, Outcome::Stalled);
      continue;
    }
    t->phase = Phase::Unlisted;
    t->since = now;
  }
}

bool CompletionWatcher::Grew(Transfer& t) {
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

bool CompletionWatcher::ArrivedNow(const Transfer& t) {
  Platform& p = services_->platform;
  const auto now = p.files.GetFileInfo(t.watched.record.saveName);
  if (!TargetArrived(t.watched.before, now)) return false;
  // While the chat lists the transfer only a file counts: the client renames
  // it into place when it is whole, but creates a folder first and fills it
  // afterwards. Once the chat lists the transfer no more, either kind counts
  // (the client may deliver a folder offer as a file and the other way
  // round), a folder once no temporary file stands in it.
  if (t.phase != Phase::Unlisted) return !t.folder && !now->isDirectory;
  if (!now->isDirectory) return true;
  const auto content = ReadFolderContent(p, t.watched.record.saveName);
  return content && !content->writing;
}

bool CompletionWatcher::RefusedByClient(Transfer& t) {
  if (t.folder ? t.folderSeen.has_value() : t.growth.has_value()) return false;
  Platform& p = services_->platform;
  const HWnd box = FindClientMessageBox(p, t.watched.record.chatWindow);
  if (box == 0) return false;
  Text said = MessageBoxText(p, box);
  // Several transfers of one chat settle together (a batch): the box is the
  // one it names, when that one has written nothing either.
  Transfer* named = TransferNamedIn(t.watched.record.chatWindow, said);
  Transfer& refused = named != nullptr ? *named : t;
  if (&refused != &t && WroteAnything(refused)) return false;
  refused.clientSaid = std::move(said);
  CloseDialogAndWait(p, box);
  Decide(refused, Outcome::RefusedByClient);
  return &refused == &t;
}

bool CompletionWatcher::WroteAnything(const Transfer& t) {
  Platform& p = services_->platform;
  const Text& target = t.watched.record.saveName;
  if (t.folder) return ReadFolderContent(p, target).has_value();
  return p.files.GetFileInfo(TransferTempName(target)).has_value() || ArrivedNow(t);
}

CompletionWatcher::Transfer* CompletionWatcher::TransferNamedIn(HWnd chat, const Text& said) {
  Transfer* named = nullptr;
  for (Transfer& t : transfers_) {
    const Text& name = t.watched.record.offeredName;
    if (t.done || t.watched.record.chatWindow != chat || name.empty() || !ContainsText(said, name)) continue;
    if (named == nullptr || name.size() > named->watched.record.offeredName.size()) named = &t;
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
      if (log) log->MarkReceived(record.id);
      if (log && markNote) log->AddNote(record.id, *markNote);
      if (reply.replyOnReceived && !SendWatchReply(record.chatWindow, reply.receivedReply, record.nick, record.offeredName) && log)
        log->AddNote(record.id, kReplyNotSentNote);
    } else {
      const OfferFailure failure = outcome == Outcome::Stalled           ? OfferFailure::TransferStalled
                                   : outcome == Outcome::RefusedByClient ? OfferFailure::ClientError
                                                                         : OfferFailure::TransferFailed;
      if (record.ticket) {
        const OfferTryResult result = record.ticket->Failed(failure);
        Text reason = FailureReason(failure, result, p.clock.Now());
        if (!t.clientSaid.empty()) reason += u"：" + t.clientSaid;
        if (services_->log) services_->log->RecordFailure(record.id, result.tries, result.givenUp, reason);
      }
      // Refused, the offer stays in the chat and is tried again, as when the
      // save stage met the box: the sender is not told it failed.
      if (outcome != Outcome::RefusedByClient && reply.replyOnFailure &&
          !SendWatchReply(record.chatWindow, reply.failedReply, record.nick, record.offeredName) && log)
        log->AddNote(record.id, kReplyNotSentNote);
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
