/*
 * Finds the client's file dialogs that belong to one chat window and closes them by posted
 * WM_CLOSE. A closed dialog may linger, so the waiting form polls until the window is gone or a
 * time limit passes.
 */
#include "core/ClientDialogs.h"

#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/WinConst.h"

namespace qv {

HWnd FindOwnedDialog(Platform& p, const Text& title, HWnd chatWindow) {
  const Text dialogClass = qq::kDialogClass;
  const HWnd dialog = p.desktop.FindWindow(&dialogClass, &title);
  // The title is the same for dialogs of other chats; the parent tells whose it is.
  if (dialog == 0 || p.desktop.GetParent(dialog) != chatWindow) return 0;
  return dialog;
}

void CloseDialogIfOpen(Platform& p, HWnd dialog) {
  if (dialog != 0 && p.desktop.IsWindow(dialog)) p.desktop.PostMessage(dialog, win::WM_CLOSE, 0, 0);
}

void CloseDialogAndWait(Platform& p, HWnd dialog) {
  if (dialog == 0 || !p.desktop.IsWindow(dialog)) return;
  CloseDialogIfOpen(p, dialog);
  const std::uint32_t start = p.clock.GetTickCount();
  // The limit keeps a dialog that refuses to close from holding the caller, so it may still be
  // open on return.
  while (p.desktop.IsWindow(dialog) && ElapsedSince(p, start) < kDialogGoneLimitMs)
    DelayWithMessages(p, kDialogGonePollMs);
}

bool ChatHasDialog(Platform& p, HWnd chatWindow) {
  return FindOwnedDialog(p, qq::kSaveAsDialogTitle, chatWindow) != 0 ||
         FindOwnedDialog(p, qq::kBrowseFolderDialogTitle, chatWindow) != 0;
}

void CloseChatDialogs(Platform& p, HWnd chatWindow) {
  for (const Text title : {Text(qq::kSaveAsDialogTitle), Text(qq::kBrowseFolderDialogTitle)})
    CloseDialogAndWait(p, FindOwnedDialog(p, title, chatWindow));
}

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32.
std::uint32_t ElapsedSince(Platform& p, std::uint32_t startTick) { return p.clock.GetTickCount() - startTick; }

}  // namespace qv
