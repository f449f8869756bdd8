#pragma once
// The client's own error boxes for offers it could not write. Each is owned by
// the chat window of its offer and modal to it (clicks on the chat are ignored
// while one stands) until someone closes it, and names the offer it is about.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Model.h"

namespace fakeqq {

// An offer the client was told to save, and where.
using ConfirmedSave = std::pair<std::wstring, std::wstring>;  // offer, path

// The disk_full_saves fault, for one confirmed save: an offer's, or a batch's
// (every offer it takes). True when it failed so: every offer's failure is
// written, and their boxes are shown one after another on the calling thread.
// The offers stay in the chat.
bool FailsOnFullDisk(ClientWindow& w, const std::vector<ConfirmedSave>& saves);

// The late_box_saves fault, for an offer's confirmed save: true when it
// failed as a file the client cannot write. The control is accepted and the
// failure written at once; the box is held back until the client's next offer
// or batch dialog opens, and the offer leaves the chat when its box is closed.
bool FailsWithLateBox(ClientWindow& w, const std::shared_ptr<Node>& control, const ConfirmedSave& save);

// Called as an offer or batch dialog opens, and as one is confirmed: the
// boxes held back until this moment (late_box_at) are shown, each on a dialog
// thread of its own.
enum class DialogMoment { Opened, Confirmed };
void ShowHeldBoxes(DialogMoment now);

}  // namespace fakeqq
