/*
 * Drives one program run through process_ and two window handles, form_ and plan_, which Start
 * fills and the later steps rely on. Close first tries CloseAsUser and terminates the process only
 * when that fails. The destructor calls Close too, so a test may simply leave its run open.
 */
#include "QuorvelSession.h"

namespace quorvel::test {

namespace {

// Bounds on a hang: every wait ends as soon as its step is done.
constexpr DWORD kStartMs = 60000;
constexpr DWORD kStepMs = 30000;

}  // namespace

QuorvelSession::~QuorvelSession() {
  std::string ignored;
  Close(ignored);
}

bool QuorvelSession::Start(std::string& why) { return Start(why, QuorvelExe()); }

bool QuorvelSession::Start(std::string& why, const std::wstring& program) {
  // Checked before starting, since a second start hands over to the running program and ends
  // without a window of its own.
  if (::FindWindowW(kFormClass, nullptr)) {
    why = "another Quorvel runs on this desktop";
    return false;
  }
  if (!process_.Start(program, L"")) {
    why = "Quorvel.exe did not start";
    return false;
  }
  const bool shown = WaitUntil([&] {
    // An early end stops the wait as well, so a true result alone is no success and plan_ is
    // checked after it.
    if (process_.WaitForExit(0)) return true;
    form_ = FindVisibleTopWindow(process_.Id(), kFormClass);
    plan_ = form_ ? FindDescendant(form_, L"Button", kStartCaption) : nullptr;
    return plan_ != nullptr;
  }, kStartMs);
  if (shown && plan_) return true;
  why = (process_.WaitForExit(0) ? "Quorvel.exe ended with code " + std::to_string(process_.ExitCode())
                                 : std::string("no visible main window with its receiving switch")) +
        "; the process's windows:\n" + Describe(TopWindows());
  return false;
}

bool QuorvelSession::TogglePlan() {
  // Comparing with the caption from before the click makes this work for switching on and off
  // alike.
  const std::wstring before = PlanCaption();
  if (!Click(plan_)) return false;
  return WaitUntil([&] { return PlanCaption() != before; }, kStepMs);
}

// Posted, not sent, so the caller goes on at once and can look for the question.
void QuorvelSession::PostClose() const { ::PostMessageW(form_, WM_CLOSE, 0, 0); }

HWND QuorvelSession::CloseQuestion() const { return DialogWithText(process_.Id(), kCloseQuestion); }

bool QuorvelSession::Close(std::string& why) {
  if (process_.Id() == 0 || process_.WaitForExit(0)) return true;
  if (CloseAsUser(why)) return true;
  // The windows are described before Terminate, which takes them away.
  why += "; the process's windows:\n" + Describe(TopWindows());
  process_.Terminate();
  return false;
}

bool QuorvelSession::CloseAsUser(std::string& why) {
  if (!form_ || !::IsWindow(form_)) {
    why = "no main window to close";
    return false;
  }
  // A box a failed case left open would hold the close up.
  if (HWND left = FindDialog(process_.Id()); left && left != CloseQuestion())
    ::PostMessageW(left, WM_CLOSE, 0, 0);
  // The close question belongs to closing while stopped, so receiving has to be off before
  // WM_CLOSE is posted.
  if (Receiving() && !TogglePlan()) {
    why = "receiving could not be switched off";
    return false;
  }
  // A question that is already open is answered as it stands instead of asking for a second close.
  if (!CloseQuestion()) PostClose();
  HWND question = nullptr;
  bool ended = false;
  WaitUntil([&] {
    // Either outcome ends the wait: the process is gone, or its question is up and needs an
    // answer.
    if (process_.WaitForExit(0)) return ended = true;
    return (question = CloseQuestion()) != nullptr;
  }, kStepMs);
  if (ended) return true;
  if (!question) {
    why = "closing showed no question";
    return false;
  }
  if (!PressDialogButton(question, IDNO, kNoCaption)) {
    why = "the close question's \"否\" could not be pressed";
    return false;
  }
  if (!WaitUntil([&] { return process_.WaitForExit(0); }, kStepMs)) {
    why = "Quorvel did not end after \"否\"";
    return false;
  }
  return true;
}

}  // namespace quorvel::test
