#pragma once
// A chat window the user minimised still receives. While minimised it has no
// client area: the client drops clicks posted to it and reports its controls
// off-screen. For the length of a save batch it is shown again at its
// restored place without taking the foreground, and minimised again after,
// so the user finds the desktop as it was left.
#include "platform/Platform.h"

namespace quorvel {

// How long the client may take to lay out a window it was asked to restore.
inline constexpr std::int32_t kRestoreLimitMs = 2000;
inline constexpr std::int32_t kRestorePollMs = 50;

class MinimisedChatShown {
 public:
  // Restores the window when it is minimised and answers; nothing otherwise.
  MinimisedChatShown(Platform& platform, HWnd chat);
  ~MinimisedChatShown();
  MinimisedChatShown(const MinimisedChatShown&) = delete;
  MinimisedChatShown& operator=(const MinimisedChatShown&) = delete;

  // Whether the window was minimised and has been shown for the batch.
  bool Restored() const { return restored_; }

 private:
  Platform& p_;
  HWnd chat_;
  bool restored_ = false;
};

}  // namespace quorvel
