#include "core/discovery/PopupSearch.h"

#include "core/client/ClientDialogs.h"
#include "core/discovery/AccessibleReads.h"
#include "platform/WindowSpace.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

// The save dialog the click made the client open: a dialog of the popup's
// own process, titled "另存为" on a Chinese system and known by its file-name
// box on any other (ClientDialogKindOf). Another program's save dialog (a
// user saving a document) is not the client's to close.
HWnd FindClientSaveDialog(Platform& p, HWnd popup) {
  const Text dialogClass = qq::kDialogClass;
  const Text dialogTitle = qq::kSaveAsDialogTitle;
  std::uint32_t client = 0;
  p.desktop.GetWindowThreadProcessId(popup, &client);
  const auto clients = [&](HWnd dialog) {
    std::uint32_t owner = 0;
    p.desktop.GetWindowThreadProcessId(dialog, &owner);
    return owner == client;
  };
  for (HWnd dialog = p.desktop.FindWindowEx(0, 0, &dialogClass, &dialogTitle); dialog != 0;
       dialog = p.desktop.FindWindowEx(0, dialog, &dialogClass, &dialogTitle))
    if (clients(dialog)) return dialog;
  for (HWnd dialog = p.desktop.FindWindowEx(0, 0, &dialogClass, nullptr); dialog != 0;
       dialog = p.desktop.FindWindowEx(0, dialog, &dialogClass, nullptr))
    if (clients(dialog) && p.desktop.IsWindowVisible(dialog) &&
        ClientDialogKindOf(p, dialog) == ClientDialogKind::SaveAs)
      return dialog;
  return 0;
}

void ClickAndCloseSaveDialog(Platform& p, HWnd popup, const AccElement& element, std::mutex* dialogLock) {
  // A click at a point the client cannot name would land somewhere else in it.
  const std::optional<WindowSpace> space = MeasureWindowSpace(p, popup);
  if (!space) return;
  const Rect& popupRect = space->rect;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  if (element.object->accLocation(left, top, width, height, element.child) != kS_OK) return;
  // The dialog is told from the chats' own dialogs only by its process, so no
  // chat's dialog may be open for a save while this one is looked for.
  std::unique_lock<std::mutex> lock;
  if (dialogLock) lock = std::unique_lock(*dialogLock);
  PostMouseClick(p, popup, left - popupRect.left, top - popupRect.top, true);

  for (int look = 0; look < kPopupDialogLooks; ++look) {
    p.clock.Sleep(kPopupDialogLookMs);
    if (const HWnd dialog = FindClientSaveDialog(p, popup)) {
      p.desktop.PostMessage(dialog, win::WM_CLOSE, 0, 0);
      return;
    }
  }
}

void SearchPopupLevel(Platform& p, HWnd popup, const std::shared_ptr<IAccessible>& parent, std::int32_t treeDepth,
                      std::mutex* dialogLock, AccWalkBudget& budget) {
  const std::int32_t count = GetAccChildCount(*parent);
  if (!budget.Take(count)) return;
  for (const AccChild& c : EnumAccChildren(p.accessibility, parent, count)) {
    if (budget.Spent()) return;
    Text name;
    GetAccName(p.accessibility, *c.element.object, c.element.child, name);
    if (name != kAccNoName) {
      const std::int32_t role = GetAccRole(*c.element.object, c.element.child);
      if ((role == qq::kRolePushButton || role == qq::kRoleStaticText) && name == qq::kActionSaveAs) {
        ClickAndCloseSaveDialog(p, popup, c.element, dialogLock);
        return;  // this level ends; enclosing levels go on
      }
    }
    if (c.hasObject && treeDepth < kMaxAccTreeDepth)
      SearchPopupLevel(p, popup, c.element.object, treeDepth + 1, dialogLock, budget);
  }
}

}  // namespace

void ClickPopupSaveAs(Platform& p, HWnd popup, std::mutex* dialogLock) {
  if (!WindowAnswers(p, popup)) return;
  std::shared_ptr<IAccessible> root;
  if (p.accessibility.AccessibleObjectFromWindow(popup, win::OBJID_CLIENT, root) != kS_OK || !root) return;
  AccWalkBudget budget;
  SearchPopupLevel(p, popup, root, 1, dialogLock, budget);
}

}  // namespace quorvel
