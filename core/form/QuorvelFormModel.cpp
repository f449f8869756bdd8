#include "core/form/QuorvelFormModel.h"

#include "core/client/Environment.h"
#include "core/form/FormWindowSize.h"
#include "core/form/ReceiveRulesSettings.h"
#include "core/form/UnwrittenRowsNotice.h"
#include "core/unattended/WebPanel.h"
#include "platform/Primitives.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

// MB_DEFBUTTON2: Enter on a question about losing rows keeps them.
constexpr std::uint32_t kNoIsDefault = 0x100;

}  // namespace

Text AppTitle() { return Text(u"Quorvel v") + kAppVersion; }

QuorvelFormModel::QuorvelFormModel(FormServices services)
    : s_(std::move(services)),
      settings_(s_.platform.files, s_.codePage, s_.timeFormat),
      planCaption_(Text(kPlanStart) + kPlanCaptionTail) {}

bool QuorvelFormModel::SetUp() {
  Platform& p = s_.platform;
  // Before anything touches a folder: a storage folder on a drive that is
  // gone must not raise a system box that blocks the save thread at an
  // unattended start.
  s_.view.SuppressCriticalErrorBoxes();
  // Given-up offers are tried again later in the run by this clock.
  s_.shared.runConfiguration.SetTickSource([&p] { return p.clock.GetTickCount(); });
  const WindowSize size = MainWindowSize(GetScreenDpi(p));
  s_.view.SetWindowSize(size.width, size.height);
  s_.view.SetCaption(AppTitle() + kCaptionSlogan);

  appData_ = p.shell.GetEnvironmentVariable(u"APPDATA") + kDataFolderTail;
  s_.shared.runConfiguration.SetApplication(AppTitle(), appData_);
  // A folder that cannot be made shows up as the log failing to open next.
  if (!p.files.DirectoryExists(appData_)) p.files.ForceDirectories(appData_);

  settings_.SetPath(appData_ + kSettingsFileName);
  if (auto error = LoadControlSettings()) return Fail(*error);
  // Without its log the program still receives; the user hears of it once
  // the window is up.
  if (s_.callbacks.openLog) logFailure_ = s_.callbacks.openLog();
  countDay_.NewDay(s_.platform.clock.Now());  // the day the records were first drawn for

  s_.view.FixWindowSize();
  controls_[kUnstoredMemo].visible = false;
  Refresh(kUnstoredMemo);
  s_.view.ShowPage(kTabSoftSetting);
  if (s_.callbacks.startWebPanel) s_.callbacks.startWebPanel();

  LoadNamedTexts(controls_, settings_, GetDesktopFolder(p), &loaded_);
  for (const Text name : {u"GlobalPath", u"GlobalStyle", u"GlobalFile"}) Refresh(name);

  if (controls_[u"ckAutoStart"].checked) ToggleReceiving();
  return true;
}

Text QuorvelFormModel::WebBaseAddress() {
  return TrimText(settings_.ReadString(kSettingsSection, kWebBaseAddressKey, Text()));
}

std::optional<Text> QuorvelFormModel::LoadControlSettings() {
  SettingsStores stores = Stores();
  auto error = quorvel::LoadControlSettings(controls_, stores);
  RefreshAll();
  if (error) return error;
  // Only now: restoring the check box must not rewrite the autostart entry.
  autoRunAttached_ = true;
  return std::nullopt;
}

bool QuorvelFormModel::MayClose() {
  if (Receiving()) {
    s_.view.MinimizeApplication();
    return false;
  }
  const int answer = s_.platform.notices.MessageBox(s_.view.MainWindow(), kCloseQuestion, kNoticeCaption,
                                                    win::MB_YESNO | win::MB_ICONWARNING);
  if (answer == win::IDYES) {
    ToggleReceiving();
    s_.view.MinimizeApplication();
    return false;
  }
  // Something may have switched receiving on while the question was open.
  if (Receiving()) ToggleReceiving();
  SettingsStores stores = Stores();
  if (auto error = SaveSettings(controls_, stores)) {
    ShowErrorBox(*error);
    return false;
  }
  // Rows the log would not take are lost with the program: the user may
  // free the log first and end it then.
  if (const std::size_t unwritten = WriteWaitingRows()) {
    const int lose = s_.platform.notices.MessageBox(s_.view.MainWindow(), UnwrittenRowsQuestion(unwritten),
                                                    kNoticeCaption, win::MB_YESNO | win::MB_ICONWARNING | kNoIsDefault);
    return lose == win::IDYES;
  }
  return true;
}

std::size_t QuorvelFormModel::WriteWaitingRows() {
  return s_.callbacks.writeWaitingRows ? s_.callbacks.writeWaitingRows() : 0;
}

void QuorvelFormModel::HandleAppNotify(const AppNotifyMessage& msg) {
  if (msg.wParam == kAppNotifyChatWindow && s_.callbacks.chatWindowNotify) s_.callbacks.chatWindowNotify(msg);
  if (msg.wParam == kAppNotifyActivate) {
    s_.view.RestoreApplication();
    if (s_.view.IsMinimized()) s_.view.ShowNormal();
    s_.view.Show();
    s_.platform.desktop.SetForegroundWindow(s_.view.ApplicationWindow());
  }
}

bool QuorvelFormModel::QueryEndSession() {
  // Settings that do not reach the disk now are lost with the session; a box
  // about it would only hold the logoff up.
  SettingsStores stores = Stores();
  SaveSettings(controls_, stores);
  return true;
}

void QuorvelFormModel::EndSession(bool ending) {
  if (!ending) return;
  // Each run that told the hook library it started also tells it that it ends.
  if (Receiving()) s_.hook.EndHook();
  // A note, not a box: nobody may be there, and the shutdown goes on.
  if (const std::size_t unwritten = WriteWaitingRows())
    s_.tray.ShowBalloon(AppTitle(), UnwrittenRowsAtSessionEnd(unwritten), kBalloonSeconds);
}

void QuorvelFormModel::UserSetChecked(const Text& name, bool checked) {
  const ControlState& box = controls_[name];
  controls_.SetChecked(name, checked);
  if (box.kind == ControlKind::CheckGroup)
    for (const auto& inner : controls_.All())
      if (inner.container == name) s_.view.ShowControl(inner);
  if (name == u"ckAutoRun" && autoRunAttached_ && s_.callbacks.autoRunClick) s_.callbacks.autoRunClick(checked);
}

void QuorvelFormModel::UserSelectEntry(const Text& name, int index) {
  controls_.SelectListEntry(name, index);
  if (name == u"GlobalFile") NameTemplateChanged();
}

void QuorvelFormModel::UserSetLines(const Text& name, const std::vector<Text>& lines) { controls_[name].lines = lines; }

void QuorvelFormModel::UserSetTime(const Text& name, const TimeOfDay& time) { controls_[name].time = time; }

void QuorvelFormModel::UserPressed(const Text& name) {
  // The rules stand still while a run holds them.
  if (name != kRuleFillRunsCode || Receiving()) return;
  controls_[kRuleTypes].lines = WithRunsCodeTypes(controls_[kRuleTypes].lines);
  Refresh(kRuleTypes);
}

bool QuorvelFormModel::Fail(const Text& message) {
  ShowErrorBox(message);
  return false;
}

void QuorvelFormModel::ShowErrorBox(const Text& message) {
  s_.platform.notices.MessageBox(s_.view.ApplicationWindow(), message, kApplicationTitle,
                                 win::MB_OK | win::MB_ICONERROR);
}

void QuorvelFormModel::Refresh(const Text& name) { s_.view.ShowControl(controls_[name]); }

void QuorvelFormModel::RefreshAll() {
  for (const auto& c : controls_.All()) s_.view.ShowControl(c);
}

SettingsStores QuorvelFormModel::Stores() { return {settings_, s_.platform.files, s_.codePage, appData_, &loaded_}; }

}  // namespace quorvel
