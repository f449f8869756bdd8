#pragma once
// Typing a reply into a chat window and sending it, as a person at the
// keyboard would.
#include "core/records/SharedRecords.h"
#include "platform/Platform.h"

namespace quorvel {

inline constexpr char16_t kReplyFooter[] = u"本软件由【Orvane软件】提供支持";
// The note a row gets when its reply did not reach the chat.
inline constexpr char16_t kReplyNotSentNote[] = u"回复未能发送到聊天窗口";
// Pause between the typed text and Alt+S, so the client has taken every
// character before it sends.
inline constexpr std::int32_t kReplySendPauseMs = 500;

// Types text, a line break and the footer into the chat window, then Alt+S,
// all as messages to the window: line breaks as the characters CR LF, Alt+S
// as a system key carrying Alt. An empty text sends nothing. Holds
// state.replyLock throughout, so two replies to one chat never interleave.
//
// True when the reply was sent, or there was nothing to send. False when the
// chat did not take it: the window is gone, or did not answer a keystroke in
// time (IDesktop::kSendTimeoutMs), in which case typing stops there, Alt+S is
// not pressed and the lock is released at once.
bool SendReply(Platform& p, SharedState& state, HWnd window, const Text& text);

}  // namespace quorvel
