#pragma once
// What a left click on a client window does: accept an offer (with the save
// dialog, the folder dialog, or none for "继续接收"), or take the whole batch
// of pending offers through one folder dialog.
#include <windows.h>

#include "Model.h"

namespace fakeqq {

void OnClick(ClientWindow& w, POINT pt);
// The "另存为" dialog owned by some other window of the client.
void OpenDecoyDialog(HWND owner);

}  // namespace fakeqq
