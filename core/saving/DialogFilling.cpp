#include "core/saving/DialogFilling.h"

#include <algorithm>

#include "core/client/ClientDialogs.h"
#include "core/naming/NameTemplate.h"
#include "core/naming/PathText.h"
#include "core/naming/SafeName.h"
#include "core/saving/BatchFolder.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

Text FirstUsed(Text text) {
  if (text.size() > kDialogTextUsed) text.resize(kDialogTextUsed);
  return text;
}

// A dialog may drop characters it cannot show in a box; compare without them.
Text WithoutControls(const Text& text) {
  Text out;
  for (char16_t c : text)
    if (c >= 0x20 && c != 0x7F) out.push_back(c);
  return out;
}

// The client pre-fills the save dialog's box with the offered name, with or
// without its extension, as the box can show it: without the control
// characters it drops, and read only as far as kDialogTextUsed. Nothing else
// is this offer's box: a file-type filter, an empty box, and above all the
// name of another offer that merely lies inside this one's ("1.png" in
// "IMG_2021.jpg"), whose dialog a click the chat moved away from may open.
// A name without its extension fits every offer of that stem: "photo" is
// "photo.jpg"'s box as much as "photo.png"'s, so it is taken for this offer
// only while no other offer of the chat has that stem.
bool ShowsOffer(const DialogChild& box, const Text& revFile, const std::vector<Text>& chatNames) {
  const Text shown = WithoutControls(box.caption);
  if (shown.empty()) return false;
  // A read cut at the limit holds the start of a longer name.
  const bool cut = box.caption.size() >= kDialogTextUsed;
  const auto fits = [&](const Text& name) { return !name.empty() && (shown == name || (cut && name.starts_with(shown))); };
  if (fits(WithoutControls(revFile))) return true;
  if (!fits(WithoutControls(WithoutExtension(revFile)))) return false;
  for (const Text& other : chatNames) {
    if (other == revFile) continue;
    if (fits(WithoutControls(other)) || fits(WithoutControls(WithoutExtension(other)))) return false;
  }
  return true;
}

}  // namespace

bool DecideTarget(DialogFill& fill) {
  Platform& p = fill.platform;
  Offer& rec = fill.record;
  rec.targetFolder = ExpandNameTemplate(p, rec.targetFolder, rec);
  // A relative folder would be taken from wherever the dialog happens to be.
  if (!IsAbsoluteFolder(rec.targetFolder)) {
    fill.failure = OfferFailure::FolderInvalid;
    return false;
  }
  if (fill.kind == OfferKind::Folder) {
    // The client creates the folder under the offered name, whatever is typed.
    if (SafeOfferedName(rec.offeredName) != rec.offeredName) {
      fill.failure = OfferFailure::NameUnusable;
      return false;
    }
    rec.saveName = UniqueFolderTarget(p, rec.targetFolder, rec.offeredName, fill.inUse);
  } else {
    rec.saveName = UniqueFileTarget(p, rec.targetFolder, ExpandNameTemplate(p, fill.config.saveName, rec), fill.inUse);
  }
  if (rec.saveName.empty()) {
    fill.failure = OfferFailure::PathTooLong;
    return false;
  }
  rec.kind = fill.kind;
  if (fill.targetDecided) fill.targetDecided(rec);
  return true;
}

namespace {

bool WriteNameBox(Platform& p, HWnd box, const Text& text) {
  return p.desktop.SendTextMessage(box, win::WM_SETTEXT, kNameBoxSetTextParam, text).has_value();
}

// Shared tail of both callbacks: the confirm button, and the press once both
// controls are known. A press that could not be posted is tried again at the
// next child window.
bool NoteButtonAndPress(HWnd child, const DialogChild& read, DialogFill& fill) {
  Offer& rec = fill.record;
  if (IsConfirmButton(read)) rec.confirmButton = child;
  if (rec.nameBox == 0 || rec.confirmButton == 0) return true;
  if (fill.mayConfirm && !fill.mayConfirm()) {
    // After a press, no second one: the dialog's own fate, or the chat once it
    // is gone, says whether the client took the first.
    if (!fill.pressed) fill.withheld = true;
    return false;
  }
  if (!PressDialogButton(fill.platform, rec.confirmButton)) return true;
  fill.pressed = true;
  return false;
}

}  // namespace

DialogChild ReadDialogChild(Platform& p, HWnd child) {
  DialogChild read;
  read.className = FirstUsed(p.desktop.GetClassName(child, kDialogTextBuffer));
  read.controlId = p.desktop.GetDlgCtrlID(child);
  // A text is read by a message the client's own thread must answer, one
  // child at a time, while the dialog waits; only a name box's and a
  // button's texts can decide anything.
  if (!IsNameBox(read) && read.className != qq::kButtonClass) return read;
  const Text windowText = FirstUsed(p.desktop.GetWindowText(child, kDialogTextBuffer));
  const Text controlText = FirstUsed(p.desktop.GetControlText(child, kDialogTextBuffer).value_or(Text()));
  read.caption = windowText.empty() ? controlText : windowText;
  return read;
}

bool IsNameBox(const DialogChild& child) {
  return child.className == qq::kNameBoxComboClass || child.className == qq::kNameBoxEditClass;
}

bool IsConfirmButton(const DialogChild& child) {
  return child.className == qq::kButtonClass &&
         (ContainsText(child.caption, qq::kConfirmSave) || ContainsText(child.caption, qq::kConfirmOk) ||
          child.controlId == win::IDOK);
}

bool EnumOfferDialogChild(HWnd child, DialogFill& fill) {
  if (fill.failure) return false;
  Platform& p = fill.platform;
  Offer& rec = fill.record;
  const DialogChild read = ReadDialogChild(p, child);
  if (IsNameBox(read) && (fill.kind == OfferKind::Folder || ShowsOffer(read, rec.offeredName, fill.chatNames))) {
    if (!fill.targetChosen) {
      fill.targetChosen = true;
      if (!DecideTarget(fill)) return false;
    }
    if (WriteNameBox(p, child, rec.saveName)) rec.nameBox = child;
  }
  return NoteButtonAndPress(child, read, fill);
}

bool EnumBatchDialogChild(HWnd child, DialogFill& fill) {
  if (fill.failure) return false;
  Platform& p = fill.platform;
  Offer& rec = fill.record;
  const DialogChild read = ReadDialogChild(p, child);
  if (IsNameBox(read)) {
    if (!fill.targetChosen) {
      fill.targetChosen = true;
      rec.targetFolder = ExpandNameTemplate(p, rec.targetFolder, rec);
      if (!IsAbsoluteFolder(rec.targetFolder)) {
        fill.failure = OfferFailure::FolderInvalid;
        return false;
      }
      if (!p.files.DirectoryExists(rec.targetFolder)) p.files.ForceDirectories(rec.targetFolder);
      // The client writes every file of the batch under its offered name and
      // would replace one that already stands there.
      rec.targetFolder = BatchFolderFreeOf(p, rec.targetFolder, fill.batchNames, fill.inUse);
      rec.saveName = rec.targetFolder + rec.offeredName;
      if (fill.targetDecided) fill.targetDecided(rec);
    }
    if (WriteNameBox(p, child, rec.targetFolder)) rec.nameBox = child;
  }
  return NoteButtonAndPress(child, read, fill);
}

std::int32_t DialogFillPollMs(const DialogFill& fill, std::uint32_t elapsedMs) {
  const bool pressed = fill.record.nameBox != 0 && fill.record.confirmButton != 0;
  return !pressed && elapsedMs < kDialogQuickFillMs ? kDialogAwaitPollMs : kDialogPollMs;
}

void AwaitNextDialogLook(Platform& p, HWnd dialog, const DialogFill& fill, std::uint32_t elapsedMs) {
  const std::int32_t wait = DialogFillPollMs(fill, elapsedMs);
  // Whether a window stands is the system's to say, not the client's: a
  // look that costs the client nothing.
  for (std::int32_t waited = 0; waited < wait && p.desktop.IsWindow(dialog); waited += kDialogAwaitPollMs)
    DelayWithMessages(p, std::min(kDialogAwaitPollMs, wait - waited));
}

bool PressDialogButton(Platform& p, HWnd button) {
  return p.desktop.PostMessage(button, win::WM_KEYDOWN, win::VK_RETURN, 0);
}

}  // namespace quorvel
