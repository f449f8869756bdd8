#include "core/watching/CompletionWatcher.h"

#include "core/discovery/NameSearch.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/watching/ReceivedFileMark.h"
#include "core/watching/ReplySender.h"
#include "core/watching/ReplyText.h"
#include "platform/Primitives.h"

namespace qv {

void TWathFileThread::Create(std::shared_ptr<const SaveServices> services, std::shared_ptr<const TGlobalConfig> config,
                             const TSaveFile& record, TargetBefore before, TargetClaims::Claim claim) {
  auto self =
      std::make_shared<TWathFileThread>(services, std::move(config), record, std::move(before), std::move(claim));
  services->platform.threads.Start([self] { self->Execute(); });
}

void TWathFileThread::Execute() noexcept {
  try {
    // The accessibility searches of the client are made from this thread.
    const auto apartment = services_->platform.accessibility.JoinMultithreadedApartment();
    Watch();
  } catch (...) {
    // A failed row update, reply or refresh ends this watch quietly.
  }
  // Undecided (blank target, or an error before the decision): the offer may
  // be taken again.
  if (RevFile.Ticket) RevFile.Ticket->WatchEnded();
}

void TWathFileThread::Watch() {
  Platform& p = services_->platform;
  DelayWithMessages(p, kWatchSettleMs);
  if (IsBlank(RevFile.SaveFile)) return;

  // The dialog told the kind; a resumed or batch transfer had none, and its
  // target is taken as the client names such targets.
  const bool folder = RevFile.Kind == OfferKind::Unknown ? !HasExtension(RevFile.SaveFile)
                                                         : RevFile.Kind == OfferKind::Folder;
  if (folder)
    WaitForFolder();
  else
    WaitForFile();

  // Either kind counts: the client may deliver a folder offer as a file and
  // the other way round.
  const TReply& reply = config_->Reply;
  ITargetLog* log = RevFile.ID != 0 ? services_->log.get() : nullptr;
  if (Arrived()) {
    // Marked before its row: a watch ended in between leaves the row to the
    // next start, which marks the file again (DeliveredWhileAway).
    const auto markNote = MarkReceivedFromChat(p, RevFile.SaveFile, RevFile.QQ, RevFile.Nick);
    if (RevFile.Ticket) RevFile.Ticket->Received();
    if (log) log->MarkReceived(RevFile.ID);
    if (log && markNote) log->AddNote(RevFile.ID, *markNote);
    if (reply.iEnd && !SendWatchReply(RevFile.txHwd, reply.EndMsg, RevFile.Nick, RevFile.RevFile) && log)
      log->AddNote(RevFile.ID, kReplyNotSentNote);
  } else {
    if (RevFile.Ticket) {
      const OfferTryResult result = RevFile.Ticket->Failed(OfferFailure::TransferFailed);
      if (services_->log)
        services_->log->RecordFailure(RevFile.ID, result.tries, result.givenUp,
                                      FailureReason(OfferFailure::TransferFailed, result, p.clock.Now()));
    }
    if (reply.iFail && !SendWatchReply(RevFile.txHwd, reply.FailMsg, RevFile.Nick, RevFile.RevFile) && log)
      log->AddNote(RevFile.ID, kReplyNotSentNote);
  }
  RefreshRecords();
}

// The file-system test comes first in every pass, so a finished file costs no
// walk of the client's tree.
void TWathFileThread::WaitForFile() {
  Platform& p = services_->platform;
  for (;;) {
    const auto now = p.files.GetFileInfo(RevFile.SaveFile);
    if (now && !now->isDirectory && TargetArrived(before_, now)) return;
    if (ClientShowsTransfer()) {
      DelayWithMessages(p, kWatchFilePollMs);
      continue;
    }
    const Text temp = TransferTempName(RevFile.SaveFile);
    for (int i = 0; i < kWatchTempSteps && p.files.FileExists(temp); ++i) DelayWithMessages(p, kWatchTempStepMs);
    return;
  }
}

void TWathFileThread::WaitForFolder() {
  Platform& p = services_->platform;
  for (;;) {
    const auto now = p.files.GetFileInfo(RevFile.SaveFile);
    if (now && now->isDirectory && TargetArrived(before_, now)) return;
    if (ClientShowsTransfer()) {
      DelayWithMessages(p, kWatchFolderPollMs);
      continue;
    }
    DelayWithMessages(p, kWatchFolderPollMs);
    return;
  }
}

bool TWathFileThread::Arrived() { return TargetArrived(before_, services_->platform.files.GetFileInfo(RevFile.SaveFile)); }

bool TWathFileThread::ClientShowsTransfer() {
  // A chat window that does not answer cannot be asked; it still stands, and
  // its transfer may still run, so the watch goes on.
  Platform& p = services_->platform;
  if (p.desktop.IsWindow(RevFile.txHwd) && !WindowAnswers(p, RevFile.txHwd)) return true;
  if (services_->findAccName) return services_->findAccName(RevFile.txHwd, RevFile.RevFile);
  return FindAccNameInWindow(services_->platform, RevFile.txHwd, RevFile.RevFile);
}

bool TWathFileThread::SendWatchReply(HWnd window, const Text& tmpl, const Text& nick, const Text& revFile) {
  return SendReply(services_->platform, *services_->shared, window, BuildWatchReply(tmpl, nick, revFile));
}

// Blocks until the main thread has reloaded the records, so the list shows
// this file's new state before the watcher is gone.
void TWathFileThread::RefreshRecords() {
  const auto& refresh = services_->refreshRecords;
  if (!refresh) return;
  services_->platform.threads.Synchronize([&refresh] {
    try {
      refresh();
    } catch (...) {
      // Runs on the main thread: an error must not travel back to this one.
    }
  });
}

}  // namespace qv
