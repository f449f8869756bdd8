/*
 * Plays the window system for tests: a tree of windows with z-order, foreground, key state, DPI
 * spaces and a log of what was sent, posted or typed. The windows, the queue and the log share one
 * mutex, but window handlers run without it. Sent messages pass through RecordSent, which logs
 * them and decides whether the window answers, and then reach Deliver. Posted ones reach Deliver
 * at once or wait in the queue for PumpMessages, depending on the window. Rectangles are stored in
 * physical pixels and converted to the DPI awareness that applies to the call.
 */
#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/TextUtil.h"
#include "platform/WinConst.h"
#include "platform/sim/SimClock.h"

namespace quorvel::sim {

SimDesktop::SimDesktop(SimClock& clock) : clock_(clock) {}

HWnd SimDesktop::CreateWindow(const SimWindowSpec& spec) {
  std::lock_guard lock(mutex_);
  const HWnd h = nextHandle_;
  // Handles only count upward, so the handle of a destroyed window is not given to a later one.
  nextHandle_ += 4;
  windows_[h] = Window{spec, nullptr, {}};
  if (spec.parent != 0 && windows_.count(spec.parent)) {
    auto& kids = windows_[spec.parent].children;
    kids.push_back(h);  // children in creation order, as EnumChildWindows meets them
  } else {
    // A parent that does not exist makes this a top-level window. The field must be zeroed,
    // because LevelOf and GetParent go by it.
    windows_[h].spec.parent = 0;
    // On top of its band: topmost windows stay above the others.
    auto at = topLevel_.begin();
    if (!spec.topmost)
      while (at != topLevel_.end() && windows_[*at].spec.topmost) ++at;
    // With topmost T1 and T2 above A, an ordinary B gives T1, T2, B, A, while a new topmost window
    // goes in front of T1.
    topLevel_.insert(at, h);
  }
  return h;
}

void SimDesktop::DestroyWindow(HWnd window) {
  std::lock_guard lock(mutex_);
  std::vector<HWnd> doomed{window};
  // The list grows while it is walked, which collects all descendants level by level. An index is
  // used because the insert may reallocate the vector and invalidate iterators.
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    auto it = windows_.find(doomed[i]);
    if (it == windows_.end()) continue;
    doomed.insert(doomed.end(), it->second.children.begin(), it->second.children.end());
  }
  for (HWnd h : doomed) {
    auto it = windows_.find(h);
    if (it == windows_.end()) continue;
    // Parents come before their children in the list, so normally only the first window still
    // finds its parent and has to be taken out of that parent's children.
    const HWnd parent = it->second.spec.parent;
    if (parent != 0 && windows_.count(parent)) {
      auto& kids = windows_[parent].children;
      kids.erase(std::remove(kids.begin(), kids.end(), h), kids.end());
    }
    topLevel_.erase(std::remove(topLevel_.begin(), topLevel_.end(), h), topLevel_.end());
    windows_.erase(it);
    // No other window is brought forward in its place; GetForegroundWindow returns 0 until one is
    // set.
    if (foreground_ == h) foreground_ = 0;
  }
}

void SimDesktop::SetHandler(HWnd window, Handler handler) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.handler = std::move(handler);
}

void SimDesktop::SetAnswering(HWnd window, bool answering) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.answering = answering;
}

void SimDesktop::SetTitle(HWnd window, const Text& title) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.spec.title = title;
}

void SimDesktop::SetControlText(HWnd window, const Text& text) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.spec.controlText = text;
}

void SimDesktop::SetVisible(HWnd window, bool visible) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.spec.visible = visible;
}

void SimDesktop::SetRect(HWnd window, const Rect& rect) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.spec.rect = rect;
}

void SimDesktop::SetForeground(HWnd window) {
  std::lock_guard lock(mutex_);
  // Stored without the check that SetForegroundWindow makes; GetForegroundWindow reports 0 for a
  // handle that names no window.
  foreground_ = window;
}

void SimDesktop::SetDpi(int dpi) {
  std::lock_guard lock(mutex_);
  dpi_ = dpi;
  displays_.SetSystemDpi(dpi);
}

void SimDesktop::SetMonitors(std::vector<SimMonitor> monitors) {
  std::lock_guard lock(mutex_);
  displays_.SetMonitors(std::move(monitors));
}

void SimDesktop::SetHigherRights(HWnd window, bool higherRights) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.spec.higherRights = higherRights;
}

Rect SimDesktop::OwnRect(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return {};
  // Uses the awareness of the window itself, where GetWindowRect uses that of the calling thread.
  // A minimised window still gives its stored rectangle here.
  return displays_.ToSpace(it->second.spec.rect, it->second.spec.awareness);
}

// Call with mutex_ held. A thread seen for the first time starts as PerMonitor, and the returned
// reference lets SetThreadDpiAwareness replace the value in place.
DpiAwareness& SimDesktop::ThreadAwarenessLocked() {
  // Kept by the desktop, not in thread-local storage: a thread-local with a
  // destructor can hang a Windows process at its exit (the test programs run
  // under Wine too).
  return threadAwareness_.try_emplace(std::this_thread::get_id(), DpiAwareness::PerMonitor).first->second;
}

DpiAwareness SimDesktop::GetWindowDpiAwareness(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? DpiAwareness::PerMonitor : it->second.spec.awareness;
}

DpiAwareness SimDesktop::SetThreadDpiAwareness(DpiAwareness awareness) {
  std::lock_guard lock(mutex_);
  // Hands back the previous awareness, so a caller can switch for a few calls and then restore it.
  return std::exchange(ThreadAwarenessLocked(), awareness);
}

int SimDesktop::GetDpiForWindow(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  return displays_.SpaceDpi(it->second.spec.awareness, displays_.MonitorOf(it->second.spec.rect));
}

bool SimDesktop::RunsWithHigherRights(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.spec.higherRights;
}

std::vector<SimEvent> SimDesktop::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<SimMessage> SimDesktop::MessagesTo(HWnd window) {
  std::lock_guard lock(mutex_);
  std::vector<SimMessage> out;
  // Sent and posted messages come in the order they were logged, including those that got no
  // answer or never reached a handler. Key events are left out, as they are not addressed to a
  // window.
  for (const auto& e : events_)
    if (e.kind != SimEvent::Kind::KeyEvent && e.message.window == window) out.push_back(e.message);
  return out;
}

void SimDesktop::ClearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool SimDesktop::KeyDown(std::uint8_t virtualKey) {
  std::lock_guard lock(mutex_);
  return keysDown_.count(virtualKey) != 0;
}

int SimDesktop::PumpMessages() {
  int n = 0;
  // The queue is checked anew after each delivery, so messages that a handler posts to the queue
  // are handled in the same call and counted too. A handler that posts another one every time
  // would keep this loop running.
  for (;;) {
    SimMessage m;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return n;
      m = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs after the lock is released, because the handler may call the desktop. A message whose
    // window has gone meanwhile is dropped by Deliver but still counted.
    Deliver(m);
    ++n;
  }
}

bool SimDesktop::HasQueuedMessages() {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

// Call with mutex_ held and only for a window that exists: operator[] would otherwise add an empty
// entry for the unknown handle.
std::vector<HWnd>& SimDesktop::LevelOf(HWnd window) {
  const HWnd parent = windows_[window].spec.parent;
  return parent != 0 ? windows_[parent].children : topLevel_;
}

// Call with mutex_ held. Reading the tick takes the clock's mutex inside the desktop's, so the
// clock must not hold its own while it calls something that locks the desktop.
SimEvent SimDesktop::MakeEvent(SimEvent::Kind kind) {
  SimEvent e;
  e.kind = kind;
  e.tick = clock_.GetTickCount();
  e.shiftDown = keysDown_.count(win::VK_SHIFT) != 0;
  e.altDown = keysDown_.count(win::VK_MENU) != 0;
  e.ctrlDown = keysDown_.count(win::VK_CONTROL) != 0;
  return e;
}

Text SimDesktop::Cut(const Text& text, int bufferChars) {
  if (bufferChars <= 0) return {};
  // The buffer size includes the terminating zero, as in the Windows calls: 5 leaves room for 4
  // characters and 1 for none.
  return text.substr(0, static_cast<std::size_t>(bufferChars - 1));
}

HWnd SimDesktop::GetForegroundWindow() {
  std::lock_guard lock(mutex_);
  return (foreground_ == kDesktopWindow || windows_.count(foreground_)) ? foreground_ : 0;
}

bool SimDesktop::SetForegroundWindow(HWnd window) {
  std::lock_guard lock(mutex_);
  if (window != kDesktopWindow && !windows_.count(window)) return false;
  foreground_ = window;
  return true;
}

HWnd SimDesktop::GetWindow(HWnd window, std::uint32_t command) {
  std::lock_guard lock(mutex_);
  if (window == kDesktopWindow) {
    // The desktop window stands alone on its level; its children are the top-level windows.
    if (command == win::GW_CHILD) return topLevel_.empty() ? 0 : topLevel_.front();
    return command == win::GW_HWNDFIRST || command == win::GW_HWNDLAST ? kDesktopWindow : 0;
  }
  auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  switch (command) {
    case win::GW_HWNDFIRST: {
      // For a top-level window that is not topmost the search below finds at least the window
      // itself. With T1, T2, B, A the first is B when asked from A, but T1 when asked from T2.
      const auto& level = LevelOf(window);
      // A top-level window that is not topmost starts its band below the topmost ones.
      if (it->second.spec.parent == 0 && !it->second.spec.topmost)
        for (HWnd h : level)
          if (!windows_[h].spec.topmost) return h;
      return level.empty() ? 0 : level.front();
    }
    case win::GW_HWNDLAST: {
      const auto& level = LevelOf(window);
      return level.empty() ? 0 : level.back();
    }
    case win::GW_HWNDNEXT:
    case win::GW_HWNDPREV: {
      const auto& level = LevelOf(window);
      auto pos = std::find(level.begin(), level.end(), window);
      if (pos == level.end()) return 0;
      // The neighbours ignore the topmost band: with T1, T2, B, A the window after T2 is B, and
      // the one before B is T2.
      if (command == win::GW_HWNDNEXT) return (pos + 1 == level.end()) ? 0 : *(pos + 1);
      return pos == level.begin() ? 0 : *(pos - 1);
    }
    case win::GW_OWNER:
      return it->second.spec.owner;
    case win::GW_CHILD:
      return it->second.children.empty() ? 0 : it->second.children.front();
    default:
      return 0;
  }
}

HWnd SimDesktop::GetParent(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  // A top-level window has no parent, so its owner is returned instead, or 0 if it has none.
  return it->second.spec.parent != 0 ? it->second.spec.parent : it->second.spec.owner;
}

int SimDesktop::GetDlgCtrlID(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() || it->second.spec.parent == 0 ? 0 : it->second.spec.controlId;
}

HWnd SimDesktop::GetDlgItem(HWnd dialog, int controlId) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(dialog);
  if (it == windows_.end()) return 0;
  // Looks at direct children only, in creation order, so the first of several with the same id
  // wins.
  for (HWnd child : it->second.children)
    if (windows_.at(child).spec.controlId == controlId) return child;
  return 0;
}

Text SimDesktop::GetClassName(HWnd window, int bufferChars) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? Text{} : Cut(it->second.spec.className, bufferChars);
}

Text SimDesktop::GetWindowText(HWnd window, int bufferChars) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? Text{} : Cut(it->second.spec.title, bufferChars);
}

std::optional<Text> SimDesktop::GetControlText(HWnd window, int bufferChars) {
  // Reading another window's text counts as a sent message: it is logged and can cost the send
  // timeout. It comes before the lock is taken, because that wait fires scheduled events, which
  // may use the desktop.
  if (!RecordSent(SimMessage{window, win::WM_GETTEXT, static_cast<std::uintptr_t>(bufferChars), 0, {}}))
    return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return std::nullopt;
  // The text comes from the stored data and not from the window's handler. Without a control text
  // of its own, the window gives its title.
  return Cut(it->second.spec.controlText.value_or(it->second.spec.title), bufferChars);
}

bool SimDesktop::IsWindow(HWnd window) {
  std::lock_guard lock(mutex_);
  return windows_.count(window) != 0;
}

bool SimDesktop::IsWindowVisible(HWnd window) {
  std::lock_guard lock(mutex_);
  // Climbs through the parents: a visible child of a hidden window counts as not visible. Being
  // minimised makes no difference here.
  for (HWnd h = window; h != 0;) {
    auto it = windows_.find(h);
    if (it == windows_.end() || !it->second.spec.visible) return false;
    h = it->second.spec.parent;
  }
  return true;
}

bool SimDesktop::IsIconic(HWnd window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.spec.iconic;
}

bool SimDesktop::GetWindowRect(HWnd window, Rect& rect) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  // A minimised window reports a fixed 160 by 28 rectangle at the parking position, without DPI
  // conversion; its stored rectangle is left as it was for the restore.
  rect = it->second.spec.iconic ? Rect{kMinimisedLeft, kMinimisedTop, kMinimisedLeft + 160, kMinimisedTop + 28}
                                : displays_.ToSpace(it->second.spec.rect, ThreadAwarenessLocked());
  return true;
}

bool SimDesktop::GetRestoredWindowRect(HWnd window, Rect& rect) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.spec.restoredSizeUnknown) return false;
  // ShowWindow changes only the iconic flag, so the stored rectangle is still the restored one
  // while the window is minimised.
  rect = displays_.ToSpace(it->second.spec.rect, ThreadAwarenessLocked());
  return true;
}

std::uint32_t SimDesktop::GetWindowThreadProcessId(HWnd window, std::uint32_t* processId) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) {
    if (processId) *processId = 0;
    return 0;
  }
  if (processId) *processId = it->second.spec.processId;
  return it->second.spec.threadId;
}

HWnd SimDesktop::FindWindow(const Text* className, const Text* title) {
  return FindWindowEx(0, 0, className, title);
}

HWnd SimDesktop::FindWindowEx(HWnd parent, HWnd childAfter, const Text* className, const Text* title) {
  std::lock_guard lock(mutex_);
  const std::vector<HWnd>* level = &topLevel_;
  if (parent != 0) {
    auto it = windows_.find(parent);
    if (it == windows_.end()) return 0;
    level = &it->second.children;
  }
  auto pos = level->begin();
  if (childAfter != 0) {
    // The search goes on after childAfter, so passing the last result back in walks through all
    // matches. A handle that is not on this level ends it with 0.
    pos = std::find(level->begin(), level->end(), childAfter);
    if (pos == level->end()) return 0;
    ++pos;
  }
  for (; pos != level->end(); ++pos) {
    const auto& spec = windows_[*pos].spec;
    // Windows compares class names and titles here without regard to case.
    if (className && !SameTextIgnoreCase(spec.className, *className)) continue;
    if (title && !SameTextIgnoreCase(spec.title, *title)) continue;
    return *pos;
  }
  return 0;
}

std::vector<HWnd> SimDesktop::EnumChildWindows(HWnd parent) {
  std::lock_guard lock(mutex_);
  std::vector<HWnd> out;
  std::function<void(HWnd)> walk = [&](HWnd h) {
    auto it = windows_.find(h);
    if (it == windows_.end()) return;
    for (HWnd c : it->second.children) {
      // Each child is listed before its own descendants: with children B and D, and C inside B,
      // the result is B, C, D.
      out.push_back(c);
      walk(c);
    }
  };
  walk(parent);
  return out;
}

bool SimDesktop::ShowWindow(HWnd window, int command) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  // Read before the switch changes it, since the result tells whether the window was visible
  // earlier and not whether the call worked.
  const bool wasVisible = it->second.spec.visible;
  auto& spec = it->second.spec;
  switch (command) {
    case win::SW_HIDE: spec.visible = false; break;
    case win::SW_MINIMIZE:
    case win::SW_SHOWMINNOACTIVE:
    case win::SW_SHOWMINIMIZED: spec.visible = true; spec.iconic = true; break;
    case win::SW_RESTORE:
    case win::SW_SHOWNOACTIVATE:
    case win::SW_SHOWNORMAL: spec.visible = true; spec.iconic = false; break;
    // Other commands show the window but leave the iconic flag alone, so a minimised window stays
    // minimised.
    default: spec.visible = true; break;
  }
  return wasVisible;
}

bool SimDesktop::SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  const DpiAwareness awareness = ThreadAwarenessLocked();
  Rect& physical = it->second.spec.rect;
  Rect r = displays_.ToSpace(physical, awareness);
  // Taken before left and top change, as the width would otherwise be measured from the new edge.
  // With left 10, right 110 and a move to x 50, the width stays 100 and right becomes 150.
  const int width = (flags & win::SWP_NOSIZE) ? r.Width() : cx;
  const int height = (flags & win::SWP_NOSIZE) ? r.Height() : cy;
  if (!(flags & win::SWP_NOMOVE)) {
    r.left = x;
    r.top = y;
  }
  r.right = r.left + width;
  r.bottom = r.top + height;
  // The position was worked out in the calling thread's DPI space and has to go back to physical
  // pixels before it is stored.
  physical = displays_.FromSpace(r, awareness, physical);
  return true;
}

std::intptr_t SimDesktop::Deliver(const SimMessage& m) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(m.window);
    if (it == windows_.end()) return 0;
    // The new text is stored before the handler runs, so a handler that reads its window's text
    // already sees it. Both fields are set to keep GetWindowText and GetControlText in agreement.
    if (m.msg == win::WM_SETTEXT) {
      it->second.spec.title = m.text;
      it->second.spec.controlText = m.text;
    }
    // Copied under the lock and called after it, so the handler may use the desktop, replace
    // itself or destroy its own window.
    handler = it->second.handler;
  }
  return handler ? handler(m) : 0;
}

// Logs a sent message and tells whether the window answers it; delivery is left to the caller.
bool SimDesktop::RecordSent(const SimMessage& m) {
  bool answers = false;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(m.window);
    // Comes before the event is made, so such a message leaves no trace in the log and costs no
    // time.
    if (it != windows_.end() && it->second.spec.higherRights) return false;  // dropped unseen
    answers = it != windows_.end() && it->second.answering;
    SimEvent e = MakeEvent(SimEvent::Kind::Sent);
    e.message = m;
    e.answered = answers;
    events_.push_back(e);
    // A window that does not exist fails at once, though the attempt is logged; only an existing
    // window that does not answer costs the timeout.
    if (it == windows_.end()) return false;
  }
  // Passes the timeout in virtual time without the lock, since events due in it fire here and may
  // use the desktop. The answer was settled before, so a window that starts answering during the
  // wait still counts as silent.
  if (!answers) clock_.Sleep(static_cast<std::int32_t>(kSendTimeoutMs));
  return answers;
}

std::optional<std::intptr_t> SimDesktop::Send(const SimMessage& m) {
  // An empty result means no answer, which a caller can tell from a handler that returned 0.
  if (!RecordSent(m)) return std::nullopt;
  return Deliver(m);
}

std::optional<std::intptr_t> SimDesktop::SendMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                                   std::intptr_t lParam) {
  return Send(SimMessage{window, msg, wParam, lParam, {}});
}

std::optional<std::intptr_t> SimDesktop::SendTextMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                                       const Text& text) {
  return Send(SimMessage{window, msg, wParam, 0, text});
}

bool SimDesktop::PostMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  SimMessage m{window, msg, wParam, lParam, {}};
  bool queued;
  {
    std::lock_guard lock(mutex_);
    if (auto it = windows_.find(window); it != windows_.end() && it->second.spec.higherRights) return false;
    SimEvent e = MakeEvent(SimEvent::Kind::Posted);
    e.message = m;
    events_.push_back(e);
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    const bool mouse = msg >= win::WM_MOUSEFIRST && msg <= win::WM_MOUSELAST;
    // Mouse messages to a minimised window are logged and reported as posted, but no handler sees
    // them.
    if (mouse && it->second.spec.iconic) return true;
    queued = it->second.spec.queued;
    if (queued) queue_.push_back(m);
  }
  // A window without a queue gets the message on the caller's thread before PostMessage returns.
  // Whether it answers is not asked, as that matters only for sent messages.
  if (!queued) Deliver(m);
  return true;
}

int SimDesktop::GetScreenDpi() {
  std::lock_guard lock(mutex_);
  return dpi_;
}

void SimDesktop::KeybdEvent(std::uint8_t virtualKey, std::uint8_t scan, std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  // The key state changes before the event is made, so pressing Shift is logged with shiftDown
  // true and releasing it with false.
  if (flags & win::KEYEVENTF_KEYUP)
    keysDown_.erase(virtualKey);
  else
    keysDown_.insert(virtualKey);
  SimEvent e = MakeEvent(SimEvent::Kind::KeyEvent);
  e.key = virtualKey;
  e.keyFlags = flags;
  events_.push_back(e);
}

std::uint32_t SimDesktop::MapVirtualKey(std::uint32_t code, std::uint32_t mapType) {
  // Only the translation from virtual key to scan code is provided; 0 stands for no translation,
  // also for keys that are not listed.
  if (mapType != win::MAPVK_VK_TO_VSC) return 0;
  switch (code) {  // scan codes of a US keyboard
    case win::VK_RETURN: return 0x1C;
    case win::VK_SHIFT: return 0x2A;
    case win::VK_CONTROL: return 0x1D;
    case win::VK_MENU: return 0x38;
    case 'S': return 0x1F;
    default: return 0;
  }
}

}  // namespace quorvel::sim
