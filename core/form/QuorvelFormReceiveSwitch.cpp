// Switching receiving on and off, and what the switch freezes.
#include "core/client/Environment.h"
#include "core/form/QuorvelFormModel.h"
#include "core/form/ReceiveRulesSettings.h"
#include "core/naming/RunTemplates.h"
#include "core/settings/TextLines.h"

namespace quorvel {

// The old flag is read once and runFlag_ changes only near the end, so while either branch runs
// Receiving() still gives the state being left. A JournalChanged arriving during
// StartReceivingState therefore draws nothing; StartReceivingState draws the status line itself.
void QuorvelFormModel::ToggleReceiving() {
  const int old = runFlag_;
  const Text title = s_.shared.runConfiguration.Get()->appTitle;
  if (old == 1) {
    s_.tray.ShowBalloon(title, kStopBalloon, kBalloonSeconds);
    s_.hook.EndHook();
    EndReceivingState();
  } else {
    s_.shared.offerSearchThreads.Clear();
    ShowFileExtensions(s_.platform, s_.view.ApplicationWindow());
    s_.tray.ShowBalloon(title, kStartBalloon, kBalloonSeconds);
    const Text folderTemplate = RunSavePath(controls_[u"GlobalPath"].text, controls_[u"GlobalStyle"].text);
    // Runs before PublishRun below reads GlobalFile, so the run gets the well-formed template even
    // if the user left the field incomplete.
    NameTemplateChanged();
    ReplySettings reply;
    reply.replyOnStart = controls_[u"CkStart"].checked;
    reply.replyOnReceived = controls_[u"ckEnd"].checked;
    reply.startReply = JoinLines(controls_[u"EdtSatrtMsg"].lines);
    reply.receivedReply = JoinLines(controls_[u"EdtEndMsg"].lines);
    reply.replyOnFailure = controls_[u"ckFail"].checked;
    reply.failedReply = JoinLines(controls_[u"EdtFailMsg"].lines);
    // The run's configuration is published before the hook starts, so the hook does not begin
    // under the settings of the run before.
    s_.shared.runConfiguration.PublishRun(folderTemplate, controls_[u"GlobalFile"].text, reply, ReceiveRulesOf(controls_));
    s_.hook.StartHook(s_.platform.processes.GetCurrentProcessId());
    s_.timers.SetInterval(FormTimer::Scan, kFirstScanDelayMs);
    StartReceivingState();
    if (controls_[u"ckStartMin"].checked) s_.view.MinimizeApplication();
  }

  const bool starting = old == 0;
  s_.timers.SetEnabled(FormTimer::Scan, starting);
  s_.timers.SetEnabled(FormTimer::ShutdownClock, starting);
  // Switching off (old 1) unlocks the settings, switching on (old 0) freezes them, after
  // PublishRun has taken their values.
  EnableSettings(old == 1);
  planCaption_ = Text(starting ? kPlanStop : kPlanStart) + kPlanCaptionTail;
  // Must come before SetPlanButton: PlanColour reads runFlag_ through Receiving(), so the old
  // value would give the button the wrong colour.
  runFlag_ = 1 - old;
  s_.view.SetPlanButton(planCaption_, PlanColour(), runFlag_);
}

void QuorvelFormModel::EnableSettings(bool inEdit) {
  for (auto& c : controls_.All()) {
    switch (c.kind) {
      case ControlKind::List:
      case ControlKind::CheckBox:
      case ControlKind::Memo:
      case ControlKind::TimePicker:
      case ControlKind::CheckGroup:
      case ControlKind::Button:
        c.enabled = inEdit;
        break;
      case ControlKind::Label:
        // Today's count stays readable while receiving.
        if (c.name != u"RevNum") c.enabled = inEdit;
        break;
      case ControlKind::FolderField:
        // Made read-only instead of disabled; its enabled flag is left as it was.
        c.readOnly = !inEdit;
        break;
    }
    s_.view.ShowControl(c);
  }
}

void QuorvelFormModel::NameTemplateChanged() {
  ControlState& file = controls_[u"GlobalFile"];
  const Text wellFormed = WellFormedFileTemplate(file.text);
  if (wellFormed != file.text) controls_.SetListText(u"GlobalFile", wellFormed);
  s_.view.ShowControl(file);
}

}  // namespace quorvel
