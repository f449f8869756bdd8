#include "platform/Primitives.h"

#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

// Repeat count 1 in bits 0-15, the scan code from bit 16.
std::intptr_t KeyParam(Platform& p, std::uint32_t virtualKey) {
  const std::uint32_t scan = p.input.MapVirtualKey(virtualKey, win::MAPVK_VK_TO_VSC);
  return static_cast<std::intptr_t>((scan << 16) | 1u);
}

}  // namespace

namespace {

WindowList TopWindowsFrom(Platform& p, HWnd first, const Text& classPart, const Text& titlePart, bool visibleOnly) {
  WindowList result;
  for (HWnd w = first; w != 0; w = p.desktop.GetWindow(w, win::GW_HWNDNEXT)) {
    // Every top window of the desktop passes here on every scan: what is
    // asked of it stops at the first answer that leaves it out.
    if (!classPart.empty() && !ContainsText(p.desktop.GetClassName(w, 255), classPart)) continue;
    if (!titlePart.empty() && !ContainsText(p.desktop.GetWindowText(w, 255), titlePart)) continue;
    if (visibleOnly && !p.desktop.IsWindowVisible(w)) continue;
    result.push_back(w);
  }
  return result;
}

}  // namespace

WindowList GetTopWindows(Platform& p, const Text& classPart, const Text& titlePart, bool visibleOnly) {
  return TopWindowsFrom(p, FirstWindowOfForegroundLevel(p), classPart, titlePart, visibleOnly);
}

WindowList GetAllTopWindows(Platform& p, const Text& classPart, const Text& titlePart, bool visibleOnly) {
  return TopWindowsFrom(p, p.desktop.GetWindow(p.desktop.GetDesktopWindow(), win::GW_CHILD), classPart, titlePart,
                        visibleOnly);
}

HWnd FirstWindowOfForegroundLevel(Platform& p) {
  const HWnd foreground = p.desktop.GetForegroundWindow();
  const HWnd desktop = p.desktop.GetDesktopWindow();
  if (foreground == 0 || foreground == desktop) return p.desktop.GetWindow(desktop, win::GW_CHILD);
  return p.desktop.GetWindow(foreground, win::GW_HWNDFIRST);
}

bool SendTextToWindow(Platform& p, HWnd window, const Text& text, LineBreaks lineBreaks) {
  if (!p.desktop.IsWindow(window)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool taken;
    if (lineBreaks == LineBreaks::ShiftEnter && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      // The client takes Shift+Enter as a line break inside one message; a
      // plain Enter would send the message.
      p.input.KeybdEvent(win::VK_SHIFT, 0, 0);
      p.clock.Sleep(10);
      const std::intptr_t param = KeyParam(p, win::VK_RETURN);
      p.clock.Sleep(10);
      taken = p.desktop.SendMessage(window, win::WM_KEYDOWN, win::VK_RETURN, param).has_value();
      p.clock.Sleep(10);
      p.input.KeybdEvent(win::VK_SHIFT, 0, win::KEYEVENTF_KEYUP);
      ++i;
    } else {
      taken = p.desktop.SendMessage(window, win::WM_IME_CHAR, text[i], 0).has_value();
    }
    if (!taken) return false;
    p.clock.Sleep(5);
  }
  return true;
}

void PostMouseClick(Platform& p, HWnd window, std::int32_t x, std::int32_t y, bool leftButton) {
  if (!p.desktop.IsWindow(window)) return;
  const std::intptr_t point = PackPoint(x, y);
  p.desktop.PostMessage(window, leftButton ? win::WM_LBUTTONDOWN : win::WM_RBUTTONDOWN, 0, point);
  p.desktop.PostMessage(window, leftButton ? win::WM_LBUTTONUP : win::WM_RBUTTONUP, 0, point);
}

bool SendKeyCombo(Platform& p, HWnd window, std::uint8_t modifierKey, std::uint16_t key) {
  p.input.KeybdEvent(modifierKey, 0, 0);
  p.clock.Sleep(10);
  const std::intptr_t param = KeyParam(p, key);
  p.clock.Sleep(10);
  // A key that never went down needs no key-up.
  bool taken = p.desktop.SendMessage(window, win::WM_KEYDOWN, key, param).has_value();
  p.clock.Sleep(10);
  if (taken) taken = p.desktop.SendMessage(window, win::WM_KEYUP, key, param).has_value();
  p.clock.Sleep(10);
  p.input.KeybdEvent(modifierKey, 0, win::KEYEVENTF_KEYUP);
  p.clock.Sleep(10);
  return taken;
}

bool SendAltChord(Platform& p, HWnd window, std::uint16_t key) {
  // The context code (bit 29) tells the window that Alt is down; a key-up
  // also carries the previous state (bit 30) and the transition (bit 31).
  constexpr std::uintptr_t kAltDown = 1u << 29;
  constexpr std::uintptr_t kKeyUp = (1u << 30) | (1u << 31);
  const auto param = static_cast<std::uintptr_t>(KeyParam(p, key)) | kAltDown;
  if (!p.desktop.SendMessage(window, win::WM_SYSKEYDOWN, key, static_cast<std::intptr_t>(param))) return false;
  p.clock.Sleep(10);
  return p.desktop.SendMessage(window, win::WM_SYSKEYUP, key, static_cast<std::intptr_t>(param | kKeyUp)).has_value();
}

void DelayWithMessages(Platform& p, std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  const std::uint32_t deadline = p.clock.GetTickCount() + static_cast<std::uint32_t>(milliseconds);
  std::int32_t remaining = milliseconds;
  while (remaining > 0) {
    if (p.clock.MsgWait(static_cast<std::uint32_t>(remaining)) == win::WAIT_TIMEOUT) break;
    p.clock.ProcessMessages();
    // Signed difference of 32-bit ticks stays right across the 49.7-day wrap.
    remaining = static_cast<std::int32_t>(deadline - p.clock.GetTickCount());
  }
}

int GetScreenDpi(Platform& p) { return p.desktop.GetScreenDpi(); }

bool WindowAnswers(Platform& p, HWnd window) { return p.desktop.SendMessage(window, win::WM_NULL, 0, 0).has_value(); }

}  // namespace quorvel
