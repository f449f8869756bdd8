// How receiving stands while it is on: the PC kept awake, and what the
// status line says about the client. What holds receiving back is the
// journal's open pauses alone; the line is drawn from them.
#include "core/form/QuorvelFormModel.h"
#include "core/form/ReceivingStatus.h"

namespace quorvel {

void QuorvelFormModel::StartReceivingState() {
  // An idle PC goes to sleep after the plan's time and receives nothing until
  // somebody wakes it. The display may still turn off.
  awake_ = s_.platform.power.RequestSystemAwake(kAwakeReason);
  if (!awake_) s_.shared.journal.Pause(PauseCause::SleepRefused, kSleepNotPreventedText);
  ShowReceivingState();
}

void QuorvelFormModel::EndReceivingState() {
  awake_.reset();
  // What held receiving back ends with it; the journal keeps when.
  for (const PauseCause cause : {PauseCause::SleepRefused, PauseCause::ClientGone})
    s_.shared.journal.Resume(cause, kStopBalloon);
  s_.view.ShowReceivingState(Text{});
}

void QuorvelFormModel::ClockTicked() {
  if (countDay_.NewDay(s_.platform.clock.Now()) && s_.callbacks.refreshRecords) s_.callbacks.refreshRecords();
}

void QuorvelFormModel::ClientScanned(const ClientScan& scan) {
  ClockTicked();
  if (!Receiving()) return;
  // The client's absence is one pause, worded by what is seen now; it ends
  // when a chat window is seen again.
  ReceivingJournal& journal = s_.shared.journal;
  const Text now = journal.Wording(PauseCause::ClientGone);
  Text seen;
  if (scan.process == ClientScan::Process::NotRunning)
    seen = kClientNotRunningText;
  else if (scan.chatWindows == 0 && scan.chatWindowsAboveUs > 0)
    seen = kClientAboveUsText;
  else if (scan.chatWindows == 0)
    // An unknown process list leaves a client not running as it was.
    seen = scan.process == ClientScan::Process::Unknown && now == kClientNotRunningText ? now : kNoChatWindowText;
  if (seen == now) return;
  if (seen.empty())
    journal.Resume(PauseCause::ClientGone, kClientBackDetail);
  else if (!journal.Pause(PauseCause::ClientGone, seen))
    journal.Reword(PauseCause::ClientGone, seen);
  ShowReceivingState();
}

void QuorvelFormModel::JournalChanged() {
  if (Receiving()) ShowReceivingState();
}

void QuorvelFormModel::ShowReceivingState() { s_.view.ShowReceivingState(ReceivingStatusText(s_.shared.journal)); }

}  // namespace quorvel
