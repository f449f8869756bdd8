#pragma once
// The main window's rules: its creation, the switch that turns receiving on
// and off, the freeze of the settings while receiving, the close rule, the
// storage-folder field and the answer to a second start. The Win32 window
// forwards its events here and shows what the model tells it through
// IFormView; everything here runs on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/discovery/ClientScan.h"
#include "core/form/FormControls.h"
#include "core/form/FormView.h"
#include "core/form/SettingsControlPass.h"
#include "core/form/TodayCountDay.h"
#include "core/records/SharedRecords.h"
#include "core/settings/SettingsFile.h"
#include "platform/ICodePage.h"
#include "platform/Platform.h"

namespace quorvel {

inline constexpr char16_t kCaptionSlogan[] = u" / 企业管理自动化解决方案";
inline constexpr char16_t kDataFolderTail[] = u"\\Orvane\\";
inline constexpr char16_t kStartBalloon[] = u"开始QQ自动文件接收.....";
inline constexpr char16_t kStopBalloon[] = u"停止QQ自动文件接收.....";
inline constexpr int kBalloonSeconds = 10;
inline constexpr char16_t kCloseQuestion[] = u"Quorvel没有启动,是否启动并最小化!";
inline constexpr char16_t kBadFolderNotice[] = u"选择的目录不正确!";
inline constexpr char16_t kPlanCaptionTail[] = u"自动接收";
inline constexpr char16_t kPlanStart[] = u"开始";
inline constexpr char16_t kPlanStop[] = u"停止";
inline constexpr std::uint32_t kReceivingColour = 0x559F55;  // green
inline constexpr std::uint32_t kStoppedColour = 0x0000FF;    // clRed
inline constexpr std::uint32_t kFirstScanDelayMs = 1000;
// Shown by the system's report of what keeps the PC awake (powercfg /requests).
inline constexpr char16_t kAwakeReason[] = u"Quorvel 正在自动接收QQ文件";
// The journal's note when the client's chat windows are seen again.
inline constexpr char16_t kClientBackDetail[] = u"找到QQ聊天窗口";

// "Quorvel v15.07.23": the caption without its slogan, and the balloons' title.
Text AppTitle();

struct FormServices {
  Platform& platform;
  ICodePage& codePage;
  SharedState& shared;
  IFormView& view;
  ITrayBalloons& tray;
  IHookLibrary& hook;
  IFormTimers& timers;
  FormCallbacks callbacks;
  LongTimeFormat timeFormat;
};

class QuorvelFormModel {
 public:
  explicit QuorvelFormModel(FormServices services);

  // The set-up at window creation, after the tray base's own. An error shows
  // the error box and skips the remaining steps; false then. A receive log
  // that does not open is no such error: the rest is set up, receiving
  // included, and ReceiveLogNotice tells the user.
  bool SetUp();
  // Once the window is up: tells the user, once, that the receive log did not
  // open, and carries out the remedy they choose (ReceiveLogNotice.h).
  void ReceiveLogNotice();
  bool LogOpen() const { return !logFailure_; }
  // Toggles receiving.
  void ToggleReceiving();
  // Enables the settings (true) or freezes them (false).
  void EnableSettings(bool inEdit);
  // Whether the window may close. Once it is to close, the rows waiting for
  // the receive log are tried once more, and the user asked whether to end
  // all the same when some are still not written.
  bool MayClose();
  // Keeps the file template ending in "<文件名>".
  void NameTemplateChanged();
  void ChooseStorageFolder();
  void OpenStorageFolder();
  // kAppNotify.
  void HandleAppNotify(const AppNotifyMessage& msg);
  // What a scan tick saw of the client, while receiving.
  void ClientScanned(const ClientScan& scan);
  // A tick of one of the window's timers (each scan calls it too): once the
  // calendar day has changed since today's count was drawn, the records and
  // the count are drawn again (callbacks.refreshRecords).
  void ClockTicked();
  // Receiving's journal changed (records/ReceivingJournal.h): the status line
  // names the pauses that hold, before the rest.
  void JournalChanged();

  // The end of the user's session. The settings are saved here, without a
  // question nobody is there to answer, and the session is never held up:
  // a scheduled shutdown expects the computer to go down. The rows waiting
  // for the receive log are tried once more as it ends, and a tray note
  // says how many are lost.
  bool QueryEndSession();
  void EndSession(bool ending);

  // The user changed a control.
  void UserSetChecked(const Text& name, bool checked);
  void UserSelectEntry(const Text& name, int index);
  void UserSetLines(const Text& name, const std::vector<Text>& lines);
  void UserSetTime(const Text& name, const TimeOfDay& time);
  void UserPressed(const Text& name);

  // 0 stopped, 1 receiving; also the picture of the receive button (BtnPlan).
  int RunFlag() const { return runFlag_; }
  bool Receiving() const { return runFlag_ == 1; }
  const Text& PlanCaption() const { return planCaption_; }
  std::uint32_t PlanColour() const { return Receiving() ? kReceivingColour : kStoppedColour; }
  const FormControls& Controls() const { return controls_; }
  // The web panel's site, "WebBaseAddress" in the settings file; none set
  // (the default) shows the built-in page. No control edits it, and saving
  // the settings keeps it as it is.
  Text WebBaseAddress();

 private:
  bool Fail(const Text& message);
  // The rows waiting for the log, tried once more at the exit; how many are not written.
  std::size_t WriteWaitingRows();
  // Receiving switched on or off: the request that keeps the PC awake, and
  // the status line.
  void StartReceivingState();
  void EndReceivingState();
  void ShowReceivingState();
  void ShowErrorBox(const Text& message);
  void Refresh(const Text& name);
  void RefreshAll();
  SettingsStores Stores();
  std::optional<Text> LoadControlSettings();

  FormServices s_;
  FormControls controls_ = FormControls::Initial();
  SettingsFile settings_;
  Text appData_;
  int runFlag_ = 0;
  Text planCaption_;
  bool autoRunAttached_ = false;
  // What the start read from the settings; the only settings a save writes.
  LoadedSettings loaded_;
  std::optional<LogOpenFailure> logFailure_;
  bool logNoticeShown_ = false;
  TodayCountDay countDay_;
  // Held while receiving; ended by switching off and, at the latest, with the model.
  std::unique_ptr<IAwakeRequest> awake_;
};

}  // namespace quorvel
