#pragma once
// The main window's model over the simulated desktop, with a window, tray,
// hook library and timers that record what they were told, in one event list.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/form/FormWindowSize.h"
#include "core/form/QuorvelFormModel.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel::test {

inline const Text kAppData = u"C:\\Users\\me\\AppData\\Roaming";
inline const Text kDataFolder = u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\";
inline const Text kSettingsPath = kDataFolder + u"Setting.ini";
inline const Text kDesktop = u"C:\\Users\\me\\Desktop";
inline constexpr HWnd kMainWindow = 0x100;
inline constexpr HWnd kAppWindow = 0x200;
inline constexpr std::uint32_t kOwnPid = 4711;

struct Recorder : IFormView, ITrayBalloons, IHookLibrary, IFormTimers {
  std::vector<std::string> events;
  std::map<Text, ControlState> shown;
  HWnd appWindow = kAppWindow;
  bool minimized = false;
  bool fixed = false;
  WindowSize size;
  Text caption;
  Text planCaption;
  std::uint32_t planColour = 0;
  int planImage = -1;
  std::map<FormTimer, bool> timerEnabled;
  std::map<FormTimer, std::uint32_t> timerInterval;
  std::vector<std::uint32_t> startHooks;
  int endHooks = 0;
  std::vector<Text> balloons;
  std::vector<Text> states;  // every status line shown, in order

  void Note(const std::string& e) { events.push_back(e); }

  HWnd MainWindow() override { return kMainWindow; }
  HWnd ApplicationWindow() override { return appWindow; }
  void SetWindowSize(int width, int height) override {
    size = {width, height};
    Note("size");
  }
  void FixWindowSize() override {
    fixed = true;
    Note("fix size");
  }
  void SetCaption(const Text& text) override {
    caption = text;
    Note("caption");
  }
  void ShowControl(const ControlState& c) override { shown[c.name] = c; }
  void ShowPage(const Text& page) override { Note("page " + TextToUtf8(page)); }
  void SetPlanButton(const Text& text, std::uint32_t colour, int image) override {
    planCaption = text;
    planColour = colour;
    planImage = image;
  }
  void MinimizeApplication() override { Note("minimize"); }
  void RestoreApplication() override { Note("restore"); }
  bool IsMinimized() override { return minimized; }
  void ShowNormal() override { Note("normal"); }
  void Show() override { Note("show"); }
  void SuppressCriticalErrorBoxes() override { Note("no critical boxes"); }
  void ShowReceivingState(const Text& text) override { states.push_back(text); }
  void ShowBalloon(const Text& title, const Text& text, int seconds) override {
    balloons.push_back(title + u"|" + text + u"|" + IntToText(seconds));
    Note("balloon");
  }
  void StartHook(std::uint32_t pid) override {
    startHooks.push_back(pid);
    Note("StartHook");
  }
  void EndHook() override {
    ++endHooks;
    Note("EndHook");
  }
  void SetEnabled(FormTimer timer, bool enabled) override { timerEnabled[timer] = enabled; }
  void SetInterval(FormTimer timer, std::uint32_t ms) override { timerInterval[timer] = ms; }
};

// One run of the program: a fresh model over a platform that outlives it, so
// that a test can close the program and start it again on the same disk.
struct FormRun {
  explicit FormRun(sim::SimPlatform& sim, LongTimeFormat timeFormat = {}) : s(sim) {
    FormCallbacks callbacks;
    callbacks.openLog = [this]() -> std::optional<LogOpenFailure> {
      rec.Note("open log");
      return openLog ? openLog() : logFailure;
    };
    callbacks.reopenLog = [this](const std::optional<Text>& asideName) -> std::optional<LogOpenFailure> {
      rec.Note("reopen log");
      return reopenLog ? reopenLog(asideName) : std::nullopt;
    };
    callbacks.startWebPanel = [this] { rec.Note("web panel"); };
    callbacks.chooseFolder = [this](const FolderChooserRequest& r) {
      folderRequests.push_back(r);
      return chosenFolder;
    };
    callbacks.autoRunClick = [this](bool checked) { autoRunClicks.push_back(checked); };
    callbacks.chatWindowNotify = [this](const AppNotifyMessage& m) { chatWindows.push_back(m.lParam); };
    callbacks.writeWaitingRows = [this] {
      rec.Note("write waiting rows");
      return unwrittenRows;
    };
    model = std::make_unique<QuorvelFormModel>(
        FormServices{sim, sim.codePage, shared, rec, rec, rec, rec, callbacks, std::move(timeFormat)});
  }

  sim::SimPlatform& s;
  SharedState shared;
  Recorder rec;
  // The log as the program opens it: a fixed answer, or a real log.
  std::optional<LogOpenFailure> logFailure;
  std::function<std::optional<LogOpenFailure>()> openLog;
  std::function<std::optional<LogOpenFailure>(const std::optional<Text>&)> reopenLog;
  std::optional<Text> chosenFolder;
  std::vector<FolderChooserRequest> folderRequests;
  std::vector<bool> autoRunClicks;
  std::vector<std::int32_t> chatWindows;
  std::size_t unwrittenRows = 0;  // what the last try at the waiting rows leaves at an exit
  std::unique_ptr<QuorvelFormModel> model;

  QuorvelFormModel& Model() { return *model; }
  const ControlState& Control(const Text& name) { return model->Controls()[name]; }
  // Closes while stopped, answering No: the settings are saved.
  bool CloseAnsweringNo() {
    s.notices.QueueAnswer(win::IDNO);
    return model->MayClose();
  }
};

// A simulated PC with the data folder's parent and a desktop; receiving needs
// the Explorer key to exist.
inline void PrepareMachine(sim::SimPlatform& s) {
  s.shell.SetEnvironment(u"APPDATA", kAppData);
  s.shell.SetShellDesktop(kDesktop);
  s.files.AddDirectory(kAppData);
  s.files.AddDirectory(kDesktop);
  s.processes.SetCurrentProcess(kOwnPid, u"C:\\Program Files\\Quorvel\\Quorvel.exe");
  s.registry.SetValue(RegRoot::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                      u"HideFileExt", {win::REG_DWORD, 1, {}});
}

inline std::string FileBytes(sim::SimPlatform& s, const Text& path) { return s.files.ReadFile(path).value_or("<missing>"); }

}  // namespace quorvel::test
