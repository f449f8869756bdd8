#include "core/DialogFilling.h"

#include "core/BatchFolder.h"
#include "core/NameTemplate.h"
#include "core/PathText.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace qv {

namespace {

Text FirstUsed(Text text) {
  if (text.size() > kDialogTextUsed) text.resize(kDialogTextUsed);
  return text;
}

// The client pre-fills the box with the offered name, with or without its
// extension; a file-type filter or an empty box is not this offer's box.
bool ShowsOffer(const DialogChild& box, const Text& revFile) {
  if (!HasExtension(revFile)) return true;  // an offered folder: every box takes it
  const Text stem = WithoutExtension(box.caption);
  return !stem.empty() && ContainsText(revFile, stem);
}

void WriteNameBox(Platform& p, HWnd box, const Text& text) {
  p.desktop.SendTextMessage(box, win::WM_SETTEXT, kNameBoxSetTextParam, text);
}

// Shared tail of both callbacks: the confirm button, and the press once both
// controls are known. A press that could not be posted is tried again at the
// next child window.
bool NoteButtonAndPress(HWnd child, const DialogChild& read, DialogFill& fill) {
  TSaveFile& rec = fill.record;
  if (IsConfirmButton(read)) rec.SaveHandle = child;
  if (rec.EditHandle != 0 && rec.SaveHandle != 0) return !PressDialogButton(fill.platform, rec.SaveHandle);
  return true;
}

}  // namespace

DialogChild ReadDialogChild(Platform& p, HWnd child) {
  DialogChild read;
  read.className = FirstUsed(p.desktop.GetClassName(child, kDialogTextBuffer));
  const Text windowText = FirstUsed(p.desktop.GetWindowText(child, kDialogTextBuffer));
  const Text controlText = FirstUsed(p.desktop.GetControlText(child, kDialogTextBuffer));
  read.caption = windowText.empty() ? controlText : windowText;
  read.controlId = p.desktop.GetDlgCtrlID(child);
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
  Platform& p = fill.platform;
  TSaveFile& rec = fill.record;
  const DialogChild read = ReadDialogChild(p, child);
  if (IsNameBox(read) && ShowsOffer(read, rec.RevFile)) {
    if (rec.EditHandle == 0) {
      rec.SavePath = ExpandNameTemplate(p, rec.SavePath, rec);
      const Text name = ExpandNameTemplate(p, fill.config.SaveFile, rec);
      rec.SaveFile = UniqueTargetName(p, rec.SavePath, name, fill.inUse);
      if (fill.targetDecided) fill.targetDecided(rec);
    }
    if (!rec.SaveFile.empty()) WriteNameBox(p, child, rec.SaveFile);
    rec.EditHandle = child;
  }
  return NoteButtonAndPress(child, read, fill);
}

bool EnumBatchDialogChild(HWnd child, DialogFill& fill) {
  Platform& p = fill.platform;
  TSaveFile& rec = fill.record;
  const DialogChild read = ReadDialogChild(p, child);
  if (IsNameBox(read)) {
    if (rec.EditHandle == 0) {
      rec.SavePath = ExpandNameTemplate(p, rec.SavePath, rec);
      // Creates the folder; the value only tells that a target could be made.
      rec.SaveFile = UniqueTargetName(p, rec.SavePath, rec.RevFile);
      // The client writes every file of the batch under its offered name and
      // would replace one that already stands there.
      rec.SavePath = BatchFolderFreeOf(p, rec.SavePath, fill.batchNames, fill.inUse);
      if (fill.targetDecided) fill.targetDecided(rec);
    }
    if (!rec.SaveFile.empty()) WriteNameBox(p, child, rec.SavePath);
    rec.EditHandle = child;
  }
  return NoteButtonAndPress(child, read, fill);
}

bool PressDialogButton(Platform& p, HWnd button) {
  return p.desktop.PostMessage(button, win::WM_KEYDOWN, win::VK_RETURN, 0);
}

}  // namespace qv
