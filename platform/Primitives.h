#pragma once
// Window and input primitives: the only places where synthetic input reaches
// the QQ client, so their message numbers, packing and pacing are what the
// client actually receives.
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

// Window handles in walk order, top of the z-order first.
using WindowList = std::vector<HWnd>;

// Top-level windows from the first one at the foreground window's level,
// filtered by exact, case-sensitive substrings of class and title (an empty
// part does not filter).
WindowList GetTopWindows(Platform& p, const Text& classPart, const Text& titlePart, bool visibleOnly);

// The same filter over every top-level window from the top of the desktop:
// topmost windows too, which lie above the foreground window's level when
// that window is not topmost itself.
WindowList GetAllTopWindows(Platform& p, const Text& classPart, const Text& titlePart, bool visibleOnly);

// The topmost window of the foreground window's level. While the workstation
// is locked there is no foreground window, and in front of a bare desktop it
// may be the desktop window itself, alone on its level; the walk then starts
// at the topmost top-level window, so nothing goes unseen while the user is
// away. 0 when there are no windows.
HWnd FirstWindowOfForegroundLevel(Platform& p);

// How a line break (CR LF) reaches the window.
enum class LineBreaks {
  ShiftEnter,  // Shift held in the system-wide stream, Enter sent to the window
  Characters,  // CR and LF as WM_IME_CHAR, like any other character
};

// Types text as WM_IME_CHAR code units, line breaks as asked. True when the
// window took every character; typing stops at the first one it did not take
// (it is gone, or did not answer in time), and Shift is released all the same.
bool SendTextToWindow(Platform& p, HWnd window, const Text& text, LineBreaks lineBreaks = LineBreaks::ShiftEnter);

// Posts a button down/up pair at client coordinates; the cursor does not move.
void PostMouseClick(Platform& p, HWnd window, std::int32_t x, std::int32_t y, bool leftButton);

// Modifier held in the system-wide stream while the key goes to the window.
// True when the window took the key's down and up; the modifier is released
// in any case.
bool SendKeyCombo(Platform& p, HWnd window, std::uint8_t modifierKey, std::uint16_t key);

// Alt+key as the window itself sees a key pressed while Alt is held:
// WM_SYSKEYDOWN and WM_SYSKEYUP with the context code (Alt down) in their
// lParam. Nothing goes through the system-wide input, so it reaches the window
// on a locked workstation too, and no other program sees an Alt press. True
// when the window took both.
bool SendAltChord(Platform& p, HWnd window, std::uint16_t key);

// Waits while the calling thread's messages keep being dispatched.
void DelayWithMessages(Platform& p, std::int32_t milliseconds);

// Whether the window answers a message within the send limit. Accessibility
// starts with a message to the window (WM_GETOBJECT) that has no limit of its
// own, so a window that does not answer is not asked for its tree.
bool WindowAnswers(Platform& p, HWnd window);

int GetScreenDpi(Platform& p);

// lParam of a mouse message: x in the low word, y in the high word.
constexpr std::intptr_t PackPoint(std::int32_t x, std::int32_t y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                    ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

}  // namespace quorvel
