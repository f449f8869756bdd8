#pragma once
// What keeps receiving from working while it is switched on, as the window's
// status line and the notification icon's tip tell the user: nobody watches
// the screen of an unattended PC, so what stopped the files has to stand
// where the user looks in the morning, not in a box that went unanswered.
#include <set>

#include "platform/Types.h"

namespace qv {

enum class ReceivingHindrance {
  SleepNotPrevented,  // the system refused the request to stay awake
  ClientNotRunning,   // no QQ.exe process
  NoChatWindow,       // the client runs, but none of its windows is a chat window
};

// The system's own text for each.
Text HindranceText(ReceivingHindrance hindrance);

inline constexpr char16_t kReceivingNormally[] = u"正在自动接收";

class ReceivingState {
 public:
  // True when this changed what is shown.
  bool Set(ReceivingHindrance hindrance, bool present);
  bool Has(ReceivingHindrance hindrance) const { return present_.count(hindrance) != 0; }
  void Clear() { present_.clear(); }
  // The status line while receiving: every hindrance, most basic first, or
  // that receiving goes on.
  Text StatusText() const;

 private:
  std::set<ReceivingHindrance> present_;
};

}  // namespace qv
