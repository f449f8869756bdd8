// The road of up to five offers: each click opens one dialog, filled for that
// offer alone.
#include <utility>

#include "core/client/ClientDialogs.h"
#include "core/naming/PathText.h"
#include "core/rules/OfferJudge.h"
#include "core/saving/DialogFilling.h"
#include "core/saving/SaveAutomationThread.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

bool SaveAutomationThread::SaveOneOffer(const Offer& offer, const OfferClick* click) {
  Platform& p = services_->platform;
  const HWnd foreground = p.desktop.GetForegroundWindow();
  bool saved = false;
  bool metBox = false;
  for (const OfferClick* mayClickAgain = click;;) {
    std::optional<OfferFailure> failure = FillDialogOfClick(offer, saved, mayClickAgain);
    // A box of the client that came as the click did took it: read, it goes
    // to the watcher of the offer it is about, and the click is made again,
    // once.
    if (!saved && failure == OfferFailure::DialogNotOpened && click != nullptr && !metBox &&
        FindClientMessageBox(p, offer.chatWindow) != 0) {
      metBox = true;
      ClearChatBeforeClick(offer.chatWindow);
      const Point at = MovedFrom(*click).value_or(click->at);
      PostMouseClick(p, offer.chatWindow, at.x, at.y, true);
      clientSaid_.clear();
      continue;
    }
    // No dialog, or one of another offer: the click may have missed because
    // the chat moved its rows as it arrived. Once, it is made again where the
    // control is now, if that is elsewhere.
    const bool missed = failure == OfferFailure::DialogNotOpened || failure == OfferFailure::NoNameBox;
    if (!saved && missed && mayClickAgain) {
      const auto now = MovedFrom(*std::exchange(mayClickAgain, nullptr));
      if (now) {
        PostMouseClick(p, offer.chatWindow, now->x, now->y, true);
        clientSaid_.clear();
        continue;
      }
    }
    // A resumed transfer needs no dialog; its watcher decides how it ends.
    if (!saved && failure && offer.action != qq::kActionContinue)
      ReportFailure(offer, *failure, std::exchange(clientSaid_, {}));
    clientSaid_.clear();
    break;
  }

  // The client's dialogs take the foreground; give it back to whoever had it,
  // unless that was the chat itself or the chat is minimised.
  if (!p.desktop.IsIconic(offer.chatWindow) && foreground != offer.chatWindow && p.desktop.IsWindow(foreground))
    p.desktop.SetForegroundWindow(foreground);
  return saved;
}

std::optional<Point> SaveAutomationThread::MovedFrom(const OfferClick& click) {
  if (!click.whereNow) return std::nullopt;
  const auto now = click.whereNow();
  if (!now || *now == click.at) return std::nullopt;
  return now;
}

std::optional<OfferFailure> SaveAutomationThread::FillDialogOfClick(const Offer& offer, bool& saved,
                                                               const OfferClick* click) {
  Platform& p = services_->platform;
  const std::uint32_t start = p.clock.GetTickCount();
  HWnd browse = 0, saveAs = 0;
  for (;;) {
    if (ElapsedSince(p, start) > kDialogAppearLimitMs) break;
    browse = FindClientDialog(p, offer.chatWindow, ClientDialogKind::BrowseFolder);
    saveAs = FindClientDialog(p, offer.chatWindow, ClientDialogKind::SaveAs);
    if (browse != 0 || saveAs != 0) break;
    DelayWithMessages(p, kDialogAwaitPollMs);
  }
  // The dialog tells what the offer is: a folder dialog asks for a folder,
  // the save dialog for a file, whatever the offered name looks like.
  std::optional<OfferFailure> failure;
  if (browse == 0 && saveAs == 0) failure = OfferFailure::DialogNotOpened;
  // A folder dialog names no offer: opened by a click the chat moved away
  // from, it is another offer's, and filling it would have the client save
  // that one where this one was to go.
  if (browse != 0 && click != nullptr && MovedFrom(*click)) {
    CloseDialogAndWait(p, browse);
    CloseDialogAndWait(p, saveAs);
    return OfferFailure::DialogNotOpened;
  }
  // Only this dialog tells a folder: one the rules refuse is cancelled
  // unconfirmed, and the offer declined as the search declines the others.
  if (browse != 0 && offer.action != qq::kActionContinue) {
    if (const auto reason = FolderDeclineReason(config_->rules)) {
      CloseDialogAndWait(p, browse);
      CloseDialogAndWait(p, saveAs);
      Decline(offer, *reason);
      return std::nullopt;
    }
  }
  for (const auto& [dialog, kind] : {std::pair{browse, OfferKind::Folder}, std::pair{saveAs, OfferKind::File}}) {
    if (dialog == 0) continue;
    const auto result = FillOfferDialog(offer, dialog, kind);
    saved = saved || !result;
    if (result) failure = result;
  }
  CloseDialogAndWait(p, browse);
  CloseDialogAndWait(p, saveAs);
  return failure;
}

std::optional<OfferFailure> SaveAutomationThread::FillSaveAsDialog(const Offer& offer, HWnd dialog) {
  return FillOfferDialog(offer, dialog, OfferKind::File);
}

std::optional<OfferFailure> SaveAutomationThread::FillBrowseFolderDialog(const Offer& offer, HWnd dialog) {
  return FillOfferDialog(offer, dialog, OfferKind::Folder);
}

// The browse dialog takes the folder into which the client puts the offered
// folder, so what appears on disk is that folder followed by the offered name.
std::optional<OfferFailure> SaveAutomationThread::FillOfferDialog(const Offer& offer, HWnd dialog, OfferKind kind) {
  Platform& p = services_->platform;
  if (!p.desktop.IsWindow(dialog)) return OfferFailure::DialogClosed;
  DialogCloser closer(p, dialog);

  Offer copy = offer;
  copy.confirmButton = 0;
  copy.nameBox = 0;
  const bool browse = kind == OfferKind::Folder;
  const auto arrivingAt = [browse](const Offer& r) { return browse ? r.saveName + r.offeredName : r.saveName; };
  TargetBefore before;
  TargetClaims::Claim claim;
  std::optional<std::pair<Text, Text>> recorded;  // folder and target in the row
  const auto decided = [&](const Offer& r) {
    before = ReadTargetBefore(p, arrivingAt(r));
    claim = browse ? services_->claims->Take(arrivingAt(r)) : ClaimArrival(*services_->claims, arrivingAt(r));
    recorded.emplace(FolderOf(r.saveName), arrivingAt(r));
    RecordTarget(offer, recorded->first, recorded->second);
  };
  const auto failed = [&](OfferFailure why) {
    if (recorded) RecordTarget(offer, {}, {});
    return why;
  };
  DialogFill fill{p, *config_, copy, decided, {}, [this](const Text& path) { return InUse(path); }, kind, {}};
  if (config_->offers) fill.chatNames = config_->offers->NamesOf(offer.chatWindow);

  const std::uint32_t start = p.clock.GetTickCount();
  while (p.desktop.IsWindow(dialog)) {
    for (HWnd child : p.desktop.EnumChildWindows(dialog))
      if (!EnumOfferDialogChild(child, fill)) break;
    // No target may be given: the dialog is closed unconfirmed.
    if (fill.failure) return failed(*fill.failure);
    // Not filled in time: no name box matched, no confirm button, or the
    // client keeps the dialog open.
    if (ElapsedSince(p, start) > kDialogFillLimitMs) {
      if (!fill.targetChosen) return failed(OfferFailure::NoNameBox);
      if (!fill.pressed) return failed(OfferFailure::NotConfirmed);
      // A busy client may still be closing the dialog on the Enter pressed
      // long before: the close posted now queues behind that Enter. Nothing
      // the chat shows tells which of the two it took (it redraws late, and
      // another offer may bear the name), and a client that took the Enter
      // writes the file: the row keeps its target, the name its claim, and
      // the watcher learns from the target what happened.
      CloseDialogAndWait(p, dialog);
      break;
    }
    AwaitNextDialogLook(p, dialog, fill, ElapsedSince(p, start));
    if (!browse && p.desktop.IsWindow(dialog))
      p.desktop.SetWindowPos(dialog, win::HWND_NOTOPMOST, 0, kHiddenDialogTop, 0, 0, win::SWP_NOSIZE);
  }
  // Closed without a filled name box, or with a blank target: cancelled.
  if (copy.nameBox == 0 || IsBlank(copy.saveName)) return failed(OfferFailure::DialogClosed);
  // The client could not write what was confirmed (a full disk, a folder it
  // may not write) and says so in a box nobody would read: the box is closed
  // and what it said becomes the offer's reason; nothing is watched.
  if (auto said = ClientBoxAbout(offer)) {
    clientSaid_ = std::move(*said);
    return failed(OfferFailure::ClientError);
  }

  const Text path = FolderOf(copy.saveName);
  copy.saveName = arrivingAt(copy);
  const bool same = recorded && recorded->first == path && recorded->second == copy.saveName;
  RecordAndWatch(copy, path, copy.saveName, std::move(before), std::move(claim), same);
  return std::nullopt;
}

std::optional<Text> SaveAutomationThread::ClientBoxAbout(const Offer& offer) {
  Platform& p = services_->platform;
  std::optional<Text> about;
  for (HWnd box : FindClientMessageBoxes(p, offer.chatWindow)) {
    Text said = MessageBoxText(p, box);
    const Text named = OfferNamedIn(offer.chatWindow, said);
    // A late box about a transfer confirmed before this one is that
    // transfer's: its watcher decides it, and this offer goes on.
    if (!named.empty() && named != offer.offeredName)
      services_->transfers->NoteClientBox(offer.chatWindow, std::move(said), p.clock.GetTickCount());
    else if (!about)
      about = std::move(said);
    CloseDialogAndWait(p, box);
  }
  return about;
}

Text SaveAutomationThread::OfferNamedIn(HWnd chat, const Text& said) const {
  std::vector<Text> names;
  if (config_->offers) names = config_->offers->NamesOf(chat);
  for (const Offer& offer : batch_)
    if (offer.chatWindow == chat) names.push_back(offer.offeredName);
  Text named;
  for (const Text& name : names)
    if (name.size() > named.size() && ContainsText(said, name)) named = name;
  return named;
}

}  // namespace quorvel
