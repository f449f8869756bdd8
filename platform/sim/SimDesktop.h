#pragma once
// A simulated desktop: windows with classes, titles, rectangles, owners and
// processes in z-order, and a record of every message and key sent.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/IDesktop.h"
#include "platform/IInput.h"
#include "platform/sim/SimDisplayScale.h"

namespace quorvel::sim {

class SimClock;

struct SimMessage {
  HWnd window = 0;
  std::uint32_t msg = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  Text text;  // the text of a SendTextMessage
};

// One observable event, in the order it happened.
struct SimEvent {
  enum class Kind { Sent, Posted, KeyEvent };
  Kind kind = Kind::Sent;
  SimMessage message;       // Sent / Posted
  std::uint8_t key = 0;     // KeyEvent: virtual key
  std::uint32_t keyFlags = 0;
  std::uint32_t tick = 0;   // clock tick when it happened
  bool answered = true;     // Sent: the window took it (see SetAnswering)
  bool shiftDown = false;   // system-wide key state at that moment
  bool altDown = false;
  bool ctrlDown = false;
};

struct SimWindowSpec {
  Text className;
  Text title;
  Rect rect{0, 0, 800, 600};  // physical pixels (SimDisplayScale.h)
  // A program without a word on the display's scale in its manifest is not
  // aware of it, as most chat clients are.
  DpiAwareness awareness = DpiAwareness::Unaware;
  // Its process runs with higher rights than the program (started as
  // administrator): nothing posted or sent reaches it.
  bool higherRights = false;
  bool visible = true;
  // Minimised, as the system keeps such a window: GetWindowRect measures only
  // its caption bar off-screen, and clicks posted to it are dropped (the
  // client lays nothing out under a point while it has no client area).
  bool iconic = false;
  // Above every window that is not, whichever has the foreground.
  bool topmost = false;
  // The system cannot tell the restored size (GetRestoredWindowRect fails).
  bool restoredSizeUnknown = false;
  HWnd owner = 0;   // GW_OWNER / GetParent of an owned popup
  HWnd parent = 0;  // a child window's parent; 0 for a top-level window
  std::uint32_t processId = 1;
  int controlId = 0;  // GetDlgCtrlID of a child window
  std::uint32_t threadId = 1;
  // Posted messages wait in the window's queue for PumpMessages (a window of
  // the program's own thread) instead of being handled at once (the client's
  // windows, which another process serves).
  bool queued = false;
  // What WM_GETTEXT reports when it differs from the title (an edit box whose
  // content changed after creation); WM_SETTEXT sets both.
  std::optional<Text> controlText;
};

class SimDesktop : public IDesktop, public IInput {
 public:
  using Handler = std::function<std::intptr_t(const SimMessage&)>;
  // The desktop window; SetForeground accepts it, as a bare desktop is in front.
  static constexpr HWnd kDesktopWindow = 0x10000;
  // Where the system parks a minimised window.
  static constexpr std::int32_t kMinimisedLeft = -32000;
  static constexpr std::int32_t kMinimisedTop = -32000;

  explicit SimDesktop(SimClock& clock);

  // Set-up and inspection for tests.
  HWnd CreateWindow(const SimWindowSpec& spec);  // on top of the z-order of its level
  void DestroyWindow(HWnd window);               // with its children
  void SetHandler(HWnd window, Handler handler);
  // A window that stops answering, as a hung client's does: a message sent to
  // it waits kSendTimeoutMs of virtual time and is neither handled nor
  // answered. Posted messages still reach it.
  void SetAnswering(HWnd window, bool answering);
  void SetTitle(HWnd window, const Text& title);
  void SetControlText(HWnd window, const Text& text);
  void SetVisible(HWnd window, bool visible);
  void SetRect(HWnd window, const Rect& rect);
  void SetForeground(HWnd window);
  // The system DPI: the screen's device context and system-aware programs.
  void SetDpi(int dpi);
  // One primary 1920 x 1080 monitor at 96 DPI unless set.
  void SetMonitors(std::vector<SimMonitor> monitors);
  void SetHigherRights(HWnd window, bool higherRights);
  // The window's rectangle as its own process sees it: where a fake client
  // lays out its controls and places its accessible objects.
  Rect OwnRect(HWnd window);
  std::vector<SimEvent> Events();
  std::vector<SimMessage> MessagesTo(HWnd window);
  void ClearEvents();
  bool KeyDown(std::uint8_t virtualKey);
  // Delivers queued posted messages to their handlers; returns how many.
  int PumpMessages();
  bool HasQueuedMessages();

  // IDesktop
  HWnd GetForegroundWindow() override;
  HWnd GetDesktopWindow() override { return kDesktopWindow; }
  bool SetForegroundWindow(HWnd window) override;
  HWnd GetWindow(HWnd window, std::uint32_t command) override;
  HWnd GetParent(HWnd window) override;
  Text GetClassName(HWnd window, int bufferChars) override;
  Text GetWindowText(HWnd window, int bufferChars) override;
  std::optional<Text> GetControlText(HWnd window, int bufferChars) override;
  bool IsWindow(HWnd window) override;
  bool IsWindowVisible(HWnd window) override;
  bool IsIconic(HWnd window) override;
  bool GetWindowRect(HWnd window, Rect& rect) override;
  bool GetRestoredWindowRect(HWnd window, Rect& rect) override;
  std::uint32_t GetWindowThreadProcessId(HWnd window, std::uint32_t* processId) override;
  int GetDlgCtrlID(HWnd window) override;
  HWnd GetDlgItem(HWnd dialog, int controlId) override;
  HWnd FindWindow(const Text* className, const Text* title) override;
  HWnd FindWindowEx(HWnd parent, HWnd childAfter, const Text* className, const Text* title) override;
  std::vector<HWnd> EnumChildWindows(HWnd parent) override;
  bool ShowWindow(HWnd window, int command) override;
  bool SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) override;
  std::optional<std::intptr_t> SendMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                           std::intptr_t lParam) override;
  bool PostMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  std::optional<std::intptr_t> SendTextMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                               const Text& text) override;
  int GetScreenDpi() override;
  DpiAwareness GetWindowDpiAwareness(HWnd window) override;
  DpiAwareness SetThreadDpiAwareness(DpiAwareness awareness) override;
  int GetDpiForWindow(HWnd window) override;
  bool RunsWithHigherRights(HWnd window) override;

  // IInput
  void KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) override;
  std::uint32_t MapVirtualKey(std::uint32_t code, std::uint32_t mapType) override;

 private:
  struct Window {
    SimWindowSpec spec;
    Handler handler;
    std::vector<HWnd> children;  // z-order, top first
    bool answering = true;
  };

  std::vector<HWnd>& LevelOf(HWnd window);  // lock held
  SimEvent MakeEvent(SimEvent::Kind kind);   // lock held
  std::intptr_t Deliver(const SimMessage& m);
  // Records a sent message; true when the window exists and answers. One that
  // does not answer costs the sender the time limit.
  bool RecordSent(const SimMessage& m);
  std::optional<std::intptr_t> Send(const SimMessage& m);
  // The calling thread's awareness on this desktop (lock held); the
  // program's threads start per-monitor aware, as its manifest declares.
  DpiAwareness& ThreadAwarenessLocked();
  static Text Cut(const Text& text, int bufferChars);

  SimClock& clock_;
  std::mutex mutex_;
  std::map<HWnd, Window> windows_;
  std::vector<HWnd> topLevel_;  // z-order, top first
  std::set<std::uint8_t> keysDown_;
  std::vector<SimEvent> events_;
  std::deque<SimMessage> queue_;
  HWnd foreground_ = 0;
  HWnd nextHandle_ = 0x10010;
  int dpi_ = 96;
  SimDisplays displays_;
  std::map<std::thread::id, DpiAwareness> threadAwareness_;
};

}  // namespace quorvel::sim
