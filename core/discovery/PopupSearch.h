#pragma once
// The client's small popup offers "另存为" on its own; pressing it makes the
// client open a save dialog, which is closed again unsaved.
#include <cstdint>
#include <mutex>

#include "platform/Platform.h"

namespace quorvel {

// How the wait for the popup's save dialog is paced: 30 looks, 200 ms apart.
inline constexpr int kPopupDialogLooks = 30;
inline constexpr std::int32_t kPopupDialogLookMs = 200;

// Returns when its search and its waits are over; made on a thread of its own
// that has joined COM (StartPopupSearch). dialogLock, when given, is held from
// each click until its dialog is closed: the save stage's saveLock, so a
// chat's dialog being filled is never taken for the popup's.
void ClickPopupSaveAs(Platform& p, HWnd popup, std::mutex* dialogLock = nullptr);

}  // namespace quorvel
