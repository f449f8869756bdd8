/*
 * Puts a reply with its footer into a chat window and presses Alt+S; an empty reply counts as
 * sent.
 */
#include "core/ReplySender.h"

#include "platform/Primitives.h"
#include "platform/WinConst.h"

namespace qv {

bool SendReply(Platform& p, SharedState& state, HWnd window, const Text& text) {
  if (text.empty()) return true;
  const Text message = text + u"\r\n" + kReplyFooter;
  // Held until the keys are pressed, so replies sharing this state cannot interleave.
  std::lock_guard lock(state.ReplyLock);
  if (!SendTextToWindow(p, window, message)) return false;
  DelayWithMessages(p, kReplySendPauseMs);
  return SendKeyCombo(p, window, win::VK_MENU, win::VK_S);
}

}  // namespace qv
