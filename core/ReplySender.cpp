#include "core/ReplySender.h"

#include "platform/Primitives.h"
#include "platform/WinConst.h"

namespace qv {

void SendReply(Platform& p, SharedState& state, HWnd window, const Text& text) {
  if (text.empty()) return;
  const Text message = text + u"\r\n" + kReplyFooter;
  std::lock_guard lock(state.ReplyLock);
  SendTextToWindow(p, window, message);
  DelayWithMessages(p, kReplySendPauseMs);
  SendKeyCombo(p, window, win::VK_MENU, win::VK_S);
}

}  // namespace qv
