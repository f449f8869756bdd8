// How receiving stands while it is on: the PC kept awake, and what the
// status line says about the client.
#include "core/form/QuorvelFormModel.h"
#include "core/form/ReceivingStatus.h"

namespace qv {

void QuorvelFormModel::StartReceivingState() {
  receivingState_.Clear();
  // An idle PC goes to sleep after the plan's time and receives nothing until
  // somebody wakes it. The display may still turn off.
  awake_ = s_.platform.power.RequestSystemAwake(kAwakeReason);
  receivingState_.Set(ReceivingHindrance::SleepNotPrevented, awake_ == nullptr);
  if (!awake_) s_.shared.Journal.Pause(PauseCause::SleepRefused, HindranceText(ReceivingHindrance::SleepNotPrevented));
  ShowReceivingState();
}

void QuorvelFormModel::EndReceivingState() {
  awake_.reset();
  receivingState_.Clear();
  // What held receiving back ends with it; the journal keeps when.
  for (const PauseCause cause : {PauseCause::SleepRefused, PauseCause::ClientGone})
    s_.shared.Journal.Resume(cause, kStopBalloon);
  s_.view.ShowReceivingState(Text{});
}

void QuorvelFormModel::ClientScanned(const ClientScan& scan) {
  if (!Receiving()) return;
  bool changed = false;
  if (scan.process != ClientScan::Process::Unknown)
    changed |= receivingState_.Set(ReceivingHindrance::ClientNotRunning,
                                   scan.process == ClientScan::Process::NotRunning);
  // Without the client there is no window to look for.
  changed |= receivingState_.Set(ReceivingHindrance::NoChatWindow,
                                 scan.process != ClientScan::Process::NotRunning && scan.chatWindows == 0);
  if (!changed) return;
  // The journal keeps the client's absence as one pause, its cause told
  // apart in the detail; it ends when a chat window is seen again.
  ReceivingJournal& journal = s_.shared.Journal;
  const bool notRunning = receivingState_.Has(ReceivingHindrance::ClientNotRunning);
  if (notRunning || receivingState_.Has(ReceivingHindrance::NoChatWindow)) {
    journal.Pause(PauseCause::ClientGone, HindranceText(notRunning ? ReceivingHindrance::ClientNotRunning
                                                                   : ReceivingHindrance::NoChatWindow));
  } else {
    journal.Resume(PauseCause::ClientGone, kClientBackDetail);
  }
  ShowReceivingState();
}

void QuorvelFormModel::JournalChanged() {
  if (Receiving()) ShowReceivingState();
}

void QuorvelFormModel::ShowReceivingState() {
  // A pause of receiving first: while it holds, no file comes whatever else
  // stands.
  Text causes;
  for (const PauseCause cause : s_.shared.Journal.Holding()) {
    // The client and sleep have their own words in the line.
    if (cause == PauseCause::ClientGone || cause == PauseCause::SleepRefused) continue;
    if (!causes.empty()) causes += u"，";
    causes += PauseCauseText(cause);
  }
  const Text paused = StatusLine(causes);
  Text text = receivingState_.StatusText();
  if (!paused.empty()) text = text == kReceivingNormally ? paused : paused + u"; " + text;
  s_.view.ShowReceivingState(text);
}

}  // namespace qv
