#pragma once
// Finding and dismissing the dialogs the client opens for a chat window.
#include <optional>
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

// How long the save stage looks for a dialog after a click, how long it keeps
// filling one, and how often it looks. A busy machine can take the client more
// than two seconds to show its dialog; a dialog that came after the save
// stage had moved on would be met by the next offer's click, and a folder
// dialog, which names no offer, taken for that offer.
inline constexpr std::uint32_t kDialogAppearLimitMs = 5000;
inline constexpr std::uint32_t kDialogFillLimitMs = 3000;
inline constexpr std::int32_t kDialogPollMs = 200;
// How often the save stage looks for the dialog it awaits after a click: the
// sooner it is filled, the sooner the client writes. A look is a handful of
// window calls, made only while a dialog is awaited.
inline constexpr std::int32_t kDialogAwaitPollMs = 20;
// A dialog whose controls were not all there at the first look is looked at
// again as often for this long, until its confirm button is pressed; then,
// or after that, at kDialogPollMs.
inline constexpr std::uint32_t kDialogQuickFillMs = 1000;
// Where a save-as dialog is moved while it is filled: out of sight of whoever
// sits at the screen, and out of the way of the mouse.
inline constexpr int kHiddenDialogTop = 10800;

// The first top-level "#32770" window with exactly this title, when the chat
// window owns it; 0 otherwise. Such a window of another owner hides this chat
// window's dialog for as long as it exists.
HWnd FindOwnedDialog(Platform& p, const Text& title, HWnd chatWindow);

// The two dialogs the client opens for an accepted offer: the system's save
// dialog for a file, a folder dialog for a folder or a batch.
enum class ClientDialogKind { SaveAs, BrowseFolder };

// The client's open dialog of this kind for the chat window, or 0. The client
// speaks Chinese, but these dialogs and their titles are the system's and
// follow its display language. The Chinese title ("另存为", "浏览文件夹") is
// looked for first (FindOwnedDialog); otherwise the dialog is known by what it
// is: a shown "#32770" window of the chat's process that the chat window owns,
// of the kind ClientDialogKindOf tells. Another program's dialog never counts.
HWnd FindClientDialog(Platform& p, HWnd chatWindow, ClientDialogKind kind);

// The kind of a dialog by its controls, whatever its title and captions: a
// dialog with the file-name box is the save dialog; one with another name box
// ("Edit" or "ComboBox") and an OK button the folder dialog; none otherwise
// (a message box, for one). Reads only the child windows' own facts, so no
// message reaches the client.
std::optional<ClientDialogKind> ClientDialogKindOf(Platform& p, HWnd dialog);

// A message box the client shows for the chat window, such as its error when
// it cannot write a confirmed file (a full disk, a folder it may not write):
// a shown "#32770" window of the chat's process, owned by the chat window,
// that has no name box. 0 when there is none.
HWnd FindClientMessageBox(Platform& p, HWnd chatWindow);
// Every such box, in the order the system lists them.
std::vector<HWnd> FindClientMessageBoxes(Platform& p, HWnd chatWindow);
// What the box says: the texts of its static controls, joined by a blank.
Text MessageBoxText(Platform& p, HWnd box);

// Asks a dialog that is still open to close, as Cancel does.
void CloseDialogIfOpen(Platform& p, HWnd dialog);

// How long the save stage waits for a dialog it closed to be gone, and how
// often it looks: the client ignores clicks on a chat window while a dialog
// of that window is open, so the next offer is clicked only after that.
inline constexpr std::uint32_t kDialogGoneLimitMs = 2000;
inline constexpr std::int32_t kDialogGonePollMs = 50;

// Closes the dialog if it is still open and waits until it is gone or
// kDialogGoneLimitMs have passed.
void CloseDialogAndWait(Platform& p, HWnd dialog);

// Whether the chat window has a save or a folder dialog open.
bool ChatHasDialog(Platform& p, HWnd chatWindow);

// Closes every dialog the chat window still has open (a save or a folder
// dialog that came too late for its offer, a message box) and waits for each
// to be gone. A message box is read before it is closed: what each said, for
// whoever decides the transfer it names.
std::vector<Text> CloseChatDialogs(Platform& p, HWnd chatWindow);

// Milliseconds since a tick count, right across the 32-bit wrap.
std::uint32_t ElapsedSince(Platform& p, std::uint32_t startTick);

// Closes the dialog on every way out of a scope, an error's included.
class DialogCloser {
 public:
  DialogCloser(Platform& p, HWnd dialog) : p_(p), dialog_(dialog) {}
  ~DialogCloser() {
    try {
      CloseDialogIfOpen(p_, dialog_);
    } catch (...) {
      // Leaving a scope must not fail; the dialog stays for the user to close.
    }
  }
  DialogCloser(const DialogCloser&) = delete;
  DialogCloser& operator=(const DialogCloser&) = delete;

 private:
  Platform& p_;
  HWnd dialog_;
};

}  // namespace quorvel
