#include "core/saving/MinimisedChat.h"

#include "platform/WindowSpace.h"
#include "platform/Primitives.h"
#include "platform/WinConst.h"

namespace quorvel {

MinimisedChatShown::MinimisedChatShown(Platform& platform, HWnd chat) : p_(platform), chat_(chat) {
  if (!p_.desktop.IsIconic(chat_)) return;
  // Showing a window waits for its thread; a client that hangs is left alone
  // here, as the clicks leave it alone.
  if (!WindowAnswers(p_, chat_)) return;
  const std::optional<WindowSpace> restored = MeasureRestoredWindowSpace(p_, chat_);
  p_.desktop.ShowWindow(chat_, win::SW_SHOWNOACTIVATE);
  restored_ = true;
  // The clicks are placed by where the client lays its controls out, which it
  // does once the window has its size again.
  const std::uint32_t start = p_.clock.GetTickCount();
  for (;;) {
    if (!p_.desktop.IsIconic(chat_)) {
      const std::optional<WindowSpace> now = MeasureWindowSpace(p_, chat_);
      if (now && (!restored || (now->rect.Width() == restored->rect.Width() &&
                                now->rect.Height() == restored->rect.Height())))
        return;
    }
    if (p_.clock.GetTickCount() - start >= static_cast<std::uint32_t>(kRestoreLimitMs)) return;
    DelayWithMessages(p_, kRestorePollMs);
  }
}

MinimisedChatShown::~MinimisedChatShown() {
  if (!restored_) return;
  // Whoever has the foreground now, the chat may have it itself: the system
  // hands it to a dialog's owner when the dialog closes.
  if (!p_.desktop.IsWindow(chat_) || p_.desktop.IsIconic(chat_)) return;
  p_.desktop.ShowWindow(chat_, win::SW_SHOWMINNOACTIVE);
}

}  // namespace quorvel
