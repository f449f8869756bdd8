// The receive log that did not open at start: one notice, and the remedy the
// user chooses.
#include "core/client/Environment.h"
#include "core/form/QuorvelFormModel.h"
#include "platform/WinConst.h"

namespace quorvel {

void QuorvelFormModel::ReceiveLogNotice() {
  if (!logFailure_ || logNoticeShown_ || !s_.callbacks.reopenLog) return;
  logNoticeShown_ = true;
  // Asked again only while the chosen remedy has not worked, so that the user
  // sees what stands in the way now.
  while (logFailure_) {
    const HWnd owner = s_.view.ApplicationWindow();
    if (logFailure_->problem == LogProblem::Unreadable) {
      const Text aside = AsideLogName(logFailure_->file, s_.platform.clock.Now());
      const int answer = s_.platform.notices.MessageBox(owner, UnreadableLogNotice(*logFailure_, aside), kNoticeCaption,
                                                        win::MB_YESNO | win::MB_ICONWARNING);
      if (answer != win::IDYES) return;
      logFailure_ = s_.callbacks.reopenLog(aside);
    } else {
      const int answer = s_.platform.notices.MessageBox(owner, UnavailableLogNotice(*logFailure_), kNoticeCaption,
                                                        win::MB_RETRYCANCEL | win::MB_ICONWARNING);
      if (answer != win::IDRETRY) return;
      logFailure_ = s_.callbacks.reopenLog(std::nullopt);
    }
  }
}

}  // namespace quorvel
