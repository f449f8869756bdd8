#pragma once
// Filling the client's save dialogs. The dialogs are standard "#32770"
// dialogs of the client's process; their controls are told apart only by
// window class and caption, and every callback below runs once per child
// window, as EnumChildWindows would call it, returning false to stop.
#include <functional>
#include <vector>

#include <optional>

#include "core/naming/NameTemplate.h"
#include "core/naming/UniqueTarget.h"
#include "core/records/OfferLedger.h"
#include "core/records/SharedRecords.h"
#include "platform/Platform.h"

namespace quorvel {

// The limit given to the name reads; only the first kDialogTextUsed
// characters of each are compared.
inline constexpr int kDialogTextBuffer = 260;
inline constexpr std::size_t kDialogTextUsed = 256;
// wParam of the WM_SETTEXT that puts the target into a name box.
inline constexpr std::uintptr_t kNameBoxSetTextParam = 255;

struct DialogChild {
  Text className;
  // The window text, or the control's own text when that is empty; read for
  // name boxes and buttons only, empty for every other class.
  Text caption;
  int controlId = 0;
};

DialogChild ReadDialogChild(Platform& p, HWnd child);
// "ComboBox" or "Edit".
bool IsNameBox(const DialogChild& child);
// "Button" whose caption holds "保存" or "确定", as "保存(&S)" does, or, in a
// system of another display language, the dialog's OK button (IDOK).
bool IsConfirmButton(const DialogChild& child);

// One record being saved through one dialog, as the callbacks see it.
struct DialogFill {
  Platform& platform;
  const RunConfiguration& config;
  Offer& record;  // targetFolder, saveName, nameBox and confirmButton are written
  // Runs once, right after the target is decided and before the confirm
  // button can be pressed.
  std::function<void(const Offer&)> targetDecided;
  // Batch road: the names the client will write into the chosen folder.
  std::vector<Text> batchNames;
  // Targets of transfers still running, which a new target must not take.
  TargetInUse inUse;
  // What the dialog asks for: the save dialog a file, the folder dialog the
  // folder into which the client puts the offered folder.
  OfferKind kind = OfferKind::File;
  // The target is chosen once per dialog, also when a name box did not take it.
  bool targetChosen = false;
  // Set when no target may be given: the dialog is then neither filled nor
  // confirmed, and is to be closed.
  std::optional<OfferFailure> failure{};
  // Asked right before the confirm button is pressed; false: it is not
  // pressed and, unless it was pressed before, withheld is set and the
  // dialog is to be closed. Unset: pressed.
  std::function<bool()> mayConfirm{};
  bool withheld = false;
  // The button was pressed once: a client slow to close its dialog may have
  // taken that press already, and changed its chat since.
  bool pressed = false;
  // Single-offer road: the names of the chat's offers, another of which a
  // name box showing only a stem may belong to as well.
  std::vector<Text> chatNames{};
};

// How long to wait before the next look at a dialog being filled, elapsedMs
// after the first: briefly while its button is not pressed yet, so that a
// dialog still building its controls is confirmed as soon as it can be.
std::int32_t DialogFillPollMs(const DialogFill& fill, std::uint32_t elapsedMs);
// Waits DialogFillPollMs before the next look at the dialog, ending the wait
// as soon as the dialog is gone: a confirmed dialog closes within moments,
// and the next offer's click waits for it.
void AwaitNextDialogLook(Platform& p, HWnd dialog, const DialogFill& fill, std::uint32_t elapsedMs);
// The target of one offer from the run's templates, decided once per dialog
// (the folder dialog: the folder the client puts the offered folder in);
// false, with the failure set, when none may be given.
bool DecideTarget(DialogFill& fill);
// One offer, in the save-as or the browse dialog: writes the target into every
// name box that shows this offer (the folder dialog's boxes all do), then
// presses the confirm button. A file target is the full path from the file
// name template; a folder target is the folder into which the client puts the
// folder it names itself, which is only done for an offered name that is safe
// as it stands. A box that did not answer the write in time is not filled
// (nameBox stays unset), so the dialog is not confirmed with whatever it
// shows.
bool EnumOfferDialogChild(HWnd child, DialogFill& fill);

// A batch, in the browse dialog: writes the chosen folder into every name box,
// then presses the confirm button. The folder is moved to a fresh numbered
// subfolder when an offered name already stands in it (BatchFolderFreeOf).
bool EnumBatchDialogChild(HWnd child, DialogFill& fill);

// Posts Enter to the button; the dialog's own keyboard handling turns it into
// the button's command. True when the key was posted.
bool PressDialogButton(Platform& p, HWnd button);

}  // namespace quorvel
