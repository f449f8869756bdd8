// The road of up to five offers: each click opens one dialog, filled for that
// offer alone.
#include "core/ClientDialogs.h"
#include "core/DialogFilling.h"
#include "core/PathText.h"
#include "core/UnitSaveFile.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/WinConst.h"

namespace qv {

void TSaveFileThread::SaveFilePro(const TSaveFile& offer) {
  Platform& p = services_->platform;
  const HWnd foreground = p.desktop.GetForegroundWindow();
  const std::uint32_t start = p.clock.GetTickCount();
  HWnd browse = 0, saveAs = 0;
  for (;;) {
    if (ElapsedSince(p, start) > kDialogAppearLimitMs) break;
    browse = FindClientDialog(p, offer.txHwd, ClientDialogKind::BrowseFolder);
    saveAs = FindClientDialog(p, offer.txHwd, ClientDialogKind::SaveAs);
    if (browse != 0 || saveAs != 0) break;
    DelayWithMessages(p, kDialogPollMs);
  }
  if (browse != 0) FillBrowseFolderDialog(offer, browse);
  if (saveAs != 0) FillSaveAsDialog(offer, saveAs);
  CloseDialogIfOpen(p, browse);
  CloseDialogIfOpen(p, saveAs);

  // The client's dialogs take the foreground; give it back to whoever had it,
  // unless that was the chat itself or the chat is minimised.
  if (!p.desktop.IsIconic(offer.txHwd) && foreground != offer.txHwd && p.desktop.IsWindow(foreground))
    p.desktop.SetForegroundWindow(foreground);
}

void TSaveFileThread::FillSaveAsDialog(const TSaveFile& offer, HWnd dialog) {
  FillOfferDialog(offer, dialog, DialogRoad::SaveAs);
}

void TSaveFileThread::FillBrowseFolderDialog(const TSaveFile& offer, HWnd dialog) {
  FillOfferDialog(offer, dialog, DialogRoad::BrowseFolder);
}

// The browse dialog takes the folder into which the client puts the offered
// folder, so what appears on disk is that folder followed by the offered name.
void TSaveFileThread::FillOfferDialog(const TSaveFile& offer, HWnd dialog, DialogRoad road) {
  Platform& p = services_->platform;
  if (!p.desktop.IsWindow(dialog)) return;
  DialogCloser closer(p, dialog);

  TSaveFile copy = offer;
  copy.SaveHandle = 0;
  copy.EditHandle = 0;
  const bool browse = road == DialogRoad::BrowseFolder;
  const auto arrivingAt = [browse](const TSaveFile& r) { return browse ? r.SaveFile + r.RevFile : r.SaveFile; };
  TargetBefore before;
  TargetClaims::Claim claim;
  const auto decided = [&](const TSaveFile& r) {
    before = ReadTargetBefore(p, arrivingAt(r));
    claim = services_->claims->Take(arrivingAt(r));
  };
  DialogFill fill{p, *config_, copy, decided, {}, [this](const Text& path) { return InUse(path); }};

  const std::uint32_t start = p.clock.GetTickCount();
  while (p.desktop.IsWindow(dialog)) {
    for (HWnd child : p.desktop.EnumChildWindows(dialog))
      if (!EnumOfferDialogChild(child, fill)) break;
    // Not filled in time: no name box matched, no confirm button, or the
    // client keeps the dialog open. Nothing is recorded.
    if (ElapsedSince(p, start) > kDialogFillLimitMs) return;
    DelayWithMessages(p, kDialogPollMs);
    if (!browse && p.desktop.IsWindow(dialog))
      p.desktop.SetWindowPos(dialog, win::HWND_NOTOPMOST, 0, kHiddenDialogTop, 0, 0, win::SWP_NOSIZE);
  }
  // Closed without a filled name box, or with a blank target: cancelled.
  if (copy.EditHandle == 0 || IsBlank(copy.SaveFile)) return;

  const Text path = FolderOf(copy.SaveFile);
  copy.SaveFile = arrivingAt(copy);
  RecordAndWatch(copy, path, copy.SaveFile, std::move(before), std::move(claim));
}

}  // namespace qv
