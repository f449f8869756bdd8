/*
 * Drives one run of the program from start to exit through its windows. Start has to succeed
 * first, since it finds the main window and the switch that the other methods send their messages
 * to. Progress is judged by what the windows show, such as a changed caption or an open question,
 * and awaited with a time limit.
 */
#include "QuorvelSession.h"

#include "ProcessWindows.h"

namespace qvform {

namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kStepMs = 10000;

HWND FormOf(DWORD processId) {
  // Each search goes on behind the last window found, so a window of the same class in another
  // process is passed over.
  for (HWND form = ::FindWindowExW(nullptr, nullptr, kFormClass, nullptr); form;
       form = ::FindWindowExW(nullptr, form, kFormClass, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(form, &owner);
    if (owner == processId) return form;
  }
  return nullptr;
}

}  // namespace

QuorvelSession::~QuorvelSession() {
  if (process_.Id() != 0 && !Close()) process_.Terminate();
}

bool QuorvelSession::Start() {
  if (!process_.Start(qvtest::QuorvelExe(), L"")) return false;
  return qvtest::WaitUntil([&] {
    form_ = FormOf(process_.Id());
    if (!form_ || !::IsWindowVisible(form_)) return false;
    // The switch is found by its start caption, so the program has to come up with receiving off.
    plan_ = ChildWhere(form_, L"Button", [](const std::wstring& text) { return text == kStartCaption; });
    return plan_ != nullptr;
  }, kStartMs);
}

std::wstring QuorvelSession::PlanCaption() const { return TextOf(plan_); }

bool QuorvelSession::TogglePlan() {
  // Read before the click, as the change is recognised only against the old caption.
  const std::wstring before = PlanCaption();
  if (!Click(plan_)) return false;
  return qvtest::WaitUntil([&] { return PlanCaption() != before; }, kStepMs);
}

void QuorvelSession::PostClose() const { ::PostMessageW(form_, WM_CLOSE, 0, 0); }

HWND QuorvelSession::CloseQuestion() const { return DialogWithText(process_.Id(), kCloseQuestion); }

bool QuorvelSession::Close() {
  if (process_.WaitForExit(0)) return true;
  if (!form_ || !::IsWindow(form_)) return false;
  // A box a failed case left open would hold the close up.
  if (HWND left = AnyDialog(process_.Id()); left && left != CloseQuestion()) ::PostMessageW(left, WM_CLOSE, 0, 0);
  // The question awaited below belongs to closing while stopped, so receiving has to be off first.
  if (Receiving() && !TogglePlan()) return false;
  if (!CloseQuestion()) PostClose();
  HWND question = nullptr;
  if (!qvtest::WaitUntil([&] { return (question = CloseQuestion()) != nullptr; }, kStepMs)) return false;
  if (!ClickDialogButton(question, IDNO, kNoCaption)) return false;
  bool ended = false;
  qvtest::WaitUntil([&] { return ended = process_.WaitForExit(0); }, kStepMs);
  return ended;
}

}  // namespace qvform
