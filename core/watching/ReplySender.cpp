#include "core/watching/ReplySender.h"

#include "platform/Primitives.h"
#include "platform/WinConst.h"

namespace quorvel {

bool SendReply(Platform& p, SharedState& state, HWnd window, const Text& text) {
  if (text.empty()) return true;
  const Text message = text + u"\r\n" + kReplyFooter;
  std::lock_guard lock(state.replyLock);
  // Everything goes to the chat window as messages: a locked workstation
  // sends system-wide key presses to its own desktop, where the client never
  // sees them, and an Alt pressed system-wide would reach whatever program the
  // user is working in.
  if (!SendTextToWindow(p, window, message, LineBreaks::Characters)) return false;
  DelayWithMessages(p, kReplySendPauseMs);
  return SendAltChord(p, window, win::VK_S);
}

}  // namespace quorvel
