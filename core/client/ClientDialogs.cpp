/*
 * Finds the dialogs and message boxes a chat window owns, reads them and closes them.
 * FindClientDialog tries the exact title first, then walks the top-level windows and lets
 * ClientDialogKindOf judge them by their controls. ClientMessageBoxes makes the same walk but
 * keeps what is neither kind and has no name box. CloseChatDialogs joins both searches, dialogs
 * before boxes, waiting on one window at a time. Nothing is remembered between calls, so a handle
 * is only as fresh as the search that gave it.
 */
#include "core/client/ClientDialogs.h"

#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/WinConst.h"

namespace quorvel {

HWnd FindOwnedDialog(Platform& p, const Text& title, HWnd chatWindow) {
  const Text dialogClass = qq::kDialogClass;
  const HWnd dialog = p.desktop.FindWindow(&dialogClass, &title);
  if (dialog == 0 || p.desktop.GetParent(dialog) != chatWindow) return 0;
  return dialog;
}

HWnd FindClientDialog(Platform& p, HWnd chatWindow, ClientDialogKind kind) {
  const Text title = kind == ClientDialogKind::SaveAs ? qq::kSaveAsDialogTitle : qq::kBrowseFolderDialogTitle;
  if (const HWnd titled = FindOwnedDialog(p, title, chatWindow)) return titled;

  std::uint32_t client = 0;
  p.desktop.GetWindowThreadProcessId(chatWindow, &client);
  // Without a process id the chat window is gone, and no dialog could be matched to its client.
  if (client == 0) return 0;
  const Text dialogClass = qq::kDialogClass;
  for (HWnd dialog = p.desktop.FindWindowEx(0, 0, &dialogClass, nullptr); dialog != 0;
       dialog = p.desktop.FindWindowEx(0, dialog, &dialogClass, nullptr)) {
    if (p.desktop.GetWindow(dialog, win::GW_OWNER) != chatWindow) continue;
    std::uint32_t process = 0;
    p.desktop.GetWindowThreadProcessId(dialog, &process);
    // A dialog is shown once its controls are all there; before that a file
    // dialog could pass for a folder dialog.
    if (process != client || !p.desktop.IsWindowVisible(dialog)) continue;
    if (ClientDialogKindOf(p, dialog) == kind) return dialog;
  }
  return 0;
}

std::optional<ClientDialogKind> ClientDialogKindOf(Platform& p, HWnd dialog) {
  bool nameBox = false, okButton = false;
  for (HWnd child : p.desktop.EnumChildWindows(dialog)) {
    const int id = p.desktop.GetDlgCtrlID(child);
    // Decides at once, because a save dialog can also hold an edit box and an OK button. The
    // folder kind is settled only after the loop, so the order of the children does not matter.
    if (id == win::cmb13 || id == win::edt1) return ClientDialogKind::SaveAs;
    const Text cls = p.desktop.GetClassName(child, 256);
    if (cls == qq::kNameBoxEditClass || cls == qq::kNameBoxComboClass) nameBox = true;
    if (cls == qq::kButtonClass && id == win::IDOK) okButton = true;
  }
  if (nameBox && okButton) return ClientDialogKind::BrowseFolder;
  return std::nullopt;
}

namespace {

// A message box asks for nothing: no box to type a name into.
bool HasNameBox(Platform& p, HWnd dialog) {
  for (HWnd child : p.desktop.EnumChildWindows(dialog)) {
    const Text cls = p.desktop.GetClassName(child, 256);
    if (cls == qq::kNameBoxEditClass || cls == qq::kNameBoxComboClass) return true;
  }
  return false;
}

}  // namespace

namespace {

// first: stop at the first box.
std::vector<HWnd> ClientMessageBoxes(Platform& p, HWnd chatWindow, bool first) {
  std::vector<HWnd> boxes;
  std::uint32_t client = 0;
  p.desktop.GetWindowThreadProcessId(chatWindow, &client);
  if (client == 0) return boxes;
  const Text dialogClass = qq::kDialogClass;
  for (HWnd box = p.desktop.FindWindowEx(0, 0, &dialogClass, nullptr); box != 0;
       box = p.desktop.FindWindowEx(0, box, &dialogClass, nullptr)) {
    if (p.desktop.GetWindow(box, win::GW_OWNER) != chatWindow) continue;
    std::uint32_t process = 0;
    p.desktop.GetWindowThreadProcessId(box, &process);
    if (process != client || !p.desktop.IsWindowVisible(box)) continue;
    // Both tests are needed: the first knows a save dialog by control id whatever the class of its
    // box, the second drops a window with a name box but no OK button, which has no kind.
    if (ClientDialogKindOf(p, box) || HasNameBox(p, box)) continue;
    boxes.push_back(box);
    if (first) break;
  }
  return boxes;
}

}  // namespace

HWnd FindClientMessageBox(Platform& p, HWnd chatWindow) {
  const auto boxes = ClientMessageBoxes(p, chatWindow, true);
  return boxes.empty() ? 0 : boxes.front();
}

std::vector<HWnd> FindClientMessageBoxes(Platform& p, HWnd chatWindow) {
  return ClientMessageBoxes(p, chatWindow, false);
}

Text MessageBoxText(Platform& p, HWnd box) {
  Text text;
  for (HWnd child : p.desktop.EnumChildWindows(box)) {
    if (p.desktop.GetClassName(child, 256) != u"Static") continue;
    const Text line = p.desktop.GetWindowText(child, 1024);
    if (line.empty()) continue;
    // Empty statics were skipped above, so "Disk full", "" and "Try again" give "Disk full Try
    // again" with a single blank.
    if (!text.empty()) text += u' ';
    text += line;
  }
  return text;
}

void CloseDialogIfOpen(Platform& p, HWnd dialog) {
  // The message is only posted, so the dialog may still be open on return; CloseDialogAndWait is
  // for callers that need it gone.
  if (dialog != 0 && p.desktop.IsWindow(dialog)) p.desktop.PostMessage(dialog, win::WM_CLOSE, 0, 0);
}

void CloseDialogAndWait(Platform& p, HWnd dialog) {
  if (dialog == 0 || !p.desktop.IsWindow(dialog)) return;
  CloseDialogIfOpen(p, dialog);
  const std::uint32_t start = p.clock.GetTickCount();
  // Gives up at the limit without telling the caller, who must look again to know whether the
  // dialog went.
  while (p.desktop.IsWindow(dialog) && ElapsedSince(p, start) < kDialogGoneLimitMs)
    DelayWithMessages(p, kDialogGonePollMs);
}

bool ChatHasDialog(Platform& p, HWnd chatWindow) {
  return FindClientDialog(p, chatWindow, ClientDialogKind::SaveAs) != 0 ||
         FindClientDialog(p, chatWindow, ClientDialogKind::BrowseFolder) != 0;
}

std::vector<Text> CloseChatDialogs(Platform& p, HWnd chatWindow) {
  for (const auto kind : {ClientDialogKind::SaveAs, ClientDialogKind::BrowseFolder})
    CloseDialogAndWait(p, FindClientDialog(p, chatWindow, kind));
  // A message box of the chat blocks its clicks as a dialog does; each is the
  // client's word on some transfer of the chat, so none goes unread.
  std::vector<Text> said;
  // The boxes are all collected before the first is closed; the window walk continues from the
  // previous handle, which must still exist.
  for (HWnd box : FindClientMessageBoxes(p, chatWindow)) {
    said.push_back(MessageBoxText(p, box));
    CloseDialogAndWait(p, box);
  }
  return said;
}

// Unsigned subtraction carries over the wrap: from 0xFFFFFFF0 to 0x10 gives 0x20, so 32 ms.
std::uint32_t ElapsedSince(Platform& p, std::uint32_t startTick) { return p.clock.GetTickCount() - startTick; }

}  // namespace quorvel
