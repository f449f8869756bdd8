#pragma once
// What the main window's rules need of the real window and of the parts of the
// program around it. The Win32 window implements these; tests record them.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>

#include "core/form/FormControls.h"
#include "core/form/ReceiveLogNotice.h"
#include "core/records/SharedRecords.h"
#include "platform/Types.h"

namespace quorvel {

class IFormView {
 public:
  virtual ~IFormView() = default;
  virtual HWnd MainWindow() = 0;
  // The application's hidden top-level window that owns the taskbar button.
  virtual HWnd ApplicationWindow() = 0;

  virtual void SetWindowSize(int width, int height) = 0;
  // Minimum = maximum = the current size.
  virtual void FixWindowSize() = 0;
  virtual void SetCaption(const Text& caption) = 0;
  // The model changed this control; show what it now holds (value, enabled,
  // read-only, visible).
  virtual void ShowControl(const ControlState& control) = 0;
  virtual void ShowPage(const Text& pageName) = 0;
  // The receive button BtnPlan: its caption, the caption colour as
  // 0x00BBGGRR, and the index into its two pictures.
  virtual void SetPlanButton(const Text& caption, std::uint32_t captionColour, int imageIndex) = 0;

  // Minimising the application hides the window to the notification area.
  virtual void MinimizeApplication() = 0;
  // The application's top-level window leaves the minimised state and shows.
  virtual void RestoreApplication() = 0;
  virtual bool IsMinimized() = 0;
  virtual void ShowNormal() = 0;  // the main window leaves the minimised state
  virtual void Show() = 0;
  // SetErrorMode(SEM_FAILCRITICALERRORS): no "insert a disk" box when a chosen
  // folder lies on an empty drive.
  virtual void SuppressCriticalErrorBoxes() = 0;
  // How receiving stands, in the window's status line and the notification
  // icon's tip; empty while receiving is off.
  virtual void ShowReceivingState(const Text& text) = 0;
};

// The notification-area icon's balloons, with the information icon.
class ITrayBalloons {
 public:
  virtual ~ITrayBalloons() = default;
  virtual void ShowBalloon(const Text& title, const Text& text, int seconds) = 0;
};

// "ovHelper.dll".
class IHookLibrary {
 public:
  virtual ~IHookLibrary() = default;
  virtual void StartHook(std::uint32_t processId) = 0;
  virtual void EndHook() = 0;
};

enum class FormTimer { Scan, ShutdownClock, WebPanelCheck };

class IFormTimers {
 public:
  virtual ~IFormTimers() = default;
  virtual void SetEnabled(FormTimer timer, bool enabled) = 0;
  virtual void SetInterval(FormTimer timer, std::uint32_t milliseconds) = 0;
};

struct FolderChooserRequest {
  Text title = u"选择文件夹";
  Text okCaption = u"确定";
  Text cancelCaption = u"取消";
  Text newFolderCaption = u"新建文件夹";
  Text deleteFolderCaption = u"删除文件夹";
  Text startFolder;
};

// The steps that belong to other parts of the program. Each may be left
// empty in a test that does not reach it.
struct FormCallbacks {
  // Opens the receive log and fills the record view; why it did not open, or none.
  std::function<std::optional<LogOpenFailure>()> openLog;
  // Tries again to open a log that did not open; with a name, the file that
  // did not open (with its companion files) is first kept under that name
  // beside the fresh log, unchanged. Why it still did not open, or none.
  std::function<std::optional<LogOpenFailure>(const std::optional<Text>& asideName)> reopenLog;
  std::function<void()> startWebPanel;
  // The chosen folder, or none when the user cancels.
  std::function<std::optional<Text>(const FolderChooserRequest&)> chooseFolder;
  // The user clicked "开机自动启动" (attached only once the settings are loaded).
  std::function<void(bool checked)> autoRunClick;
  // kAppNotify with kAppNotifyChatWindow.
  std::function<void(const AppNotifyMessage&)> chatWindowNotify;
  // At an orderly exit: the rows waiting for the receive log tried once more,
  // with a short wait (log/QueuedLogPorts.h WriteWaitingAtExit); how many
  // still could not be written.
  std::function<std::size_t()> writeWaitingRows;
  // Reloads the record view and today's count ("今日接收数量") from the log.
  std::function<void()> refreshRecords;
};

}  // namespace quorvel
