#pragma once
// The main window: the program's one window. A second start of the program
// finds it by its window class "TQuorvelForm" and asks it to show itself. Its
// rules live in QuorvelFormModel; this class only builds the real controls,
// shows what the model says and forwards what the user and the timers do.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/Application.h"
#include "app/ControlHost.h"
#include "app/GdiObject.h"
#include "app/PlanButton.h"
#include "pipeline/ReceivePipeline.h"
#include "app/RecordList.h"
#include "app/WebBrowserHost.h"
#include "app/TrayIcon.h"
#include "core/form/FormView.h"
#include "core/form/QuorvelFormModel.h"
#include "core/records/SharedRecords.h"
#include "core/unattended/ScheduledShutdown.h"
#include "core/unattended/WebPanel.h"
#include "platform/Platform.h"
#include "platform/win32/Win32CodePage.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

class QuorvelForm final : public quorvel::IFormView,
                           public quorvel::ITrayBalloons,
                           public quorvel::IHookLibrary,
                           public quorvel::IFormTimers {
 public:
  QuorvelForm(Application& application, quorvel::Platform& platform);
  ~QuorvelForm() override;
  QuorvelForm(const QuorvelForm&) = delete;
  QuorvelForm& operator=(const QuorvelForm&) = delete;

  HWND Handle() const { return handle_; }
  // The first showing, unless the set-up has already hidden the window to the
  // notification area.
  void ShowAtStart();


  // IFormView
  quorvel::HWnd MainWindow() override;
  quorvel::HWnd ApplicationWindow() override;
  void SetWindowSize(int width, int height) override;
  void FixWindowSize() override;
  void SetCaption(const quorvel::Text& caption) override;
  void ShowControl(const quorvel::ControlState& control) override;
  void ShowPage(const quorvel::Text& pageName) override;
  void SetPlanButton(const quorvel::Text& caption, std::uint32_t captionColour, int imageIndex) override;
  void MinimizeApplication() override;
  void RestoreApplication() override;
  bool IsMinimized() override;
  void ShowNormal() override;
  void Show() override;
  void SuppressCriticalErrorBoxes() override;
  void ShowReceivingState(const quorvel::Text& text) override;
  // ITrayBalloons
  void ShowBalloon(const quorvel::Text& title, const quorvel::Text& text, int seconds) override;
  // IHookLibrary
  void StartHook(std::uint32_t processId) override;
  void EndHook() override;
  // IFormTimers
  void SetEnabled(quorvel::FormTimer timer, bool enabled) override;
  void SetInterval(quorvel::FormTimer timer, std::uint32_t milliseconds) override;

 private:
  struct OleApartment {
    OleApartment();
    ~OleApartment();
    bool joined;
  };
  struct TimerState {
    std::uint32_t interval = 1000;
    bool enabled = false;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PathFieldProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void SetUp();
  void BuildControls();
  quorvel::FormServices Services();
  void OnCommand(int id, int code);
  bool OnNotify(const NMHDR& header, LRESULT* result);
  void OnTimer(UINT_PTR id);
  void TryClose();
  void RestoreFromTray();
  std::optional<quorvel::LogOpenFailure> OpenLog();
  std::optional<quorvel::LogOpenFailure> ReopenLog(const std::optional<quorvel::Text>& asideName);
  void StartWebPanel();
  void RefreshRecords();
  void ShowTodayCount();
  // Density (QuorvelFormDpi.cpp): the layout follows the window's monitor,
  // at start and on WM_DPICHANGED.
  int WindowDpi() const;
  void FitToWindowDpi();
  void OnDpiChanged(int dpi, const RECT& suggested);
  void Relayout(int windowDpi);

  OleApartment ole_;
  Application& application_;
  quorvel::Platform& platform_;
  quorvel::win32::Win32CodePage codePage_;
  std::shared_ptr<quorvel::SharedState> shared_ = std::make_shared<quorvel::SharedState>();
  std::unique_ptr<quorvel::QuorvelFormModel> model_;
  HWND handle_ = nullptr;
  HWND tab_ = nullptr;
  HWND pathButton_ = nullptr;
  HWND stateLine_ = nullptr;
  int dpi_ = 96;  // what the controls are laid out for
  SIZE fixedSize_{};
  GdiObject<HFONT> font_;
  ControlHost controls_;
  PlanButton plan_;
  RecordList records_;
  std::unique_ptr<TrayIcon> tray_;
  ReceivePipeline pipeline_;
  std::int32_t todayCount_ = 0;
  bool hiddenToTray_ = false;
  // Workers reach the record refresh through this; it dies with the window.
  std::shared_ptr<std::function<void()>> refresher_;
  std::unique_ptr<WebBrowserHost> web_;
  std::unique_ptr<quorvel::WebPanel> webPanel_;
  std::array<TimerState, 3> timers_{};
  quorvel::ShutdownClock shutdownClock_;  // the scheduled shutdown, once a day
};

}  // namespace quorvel
