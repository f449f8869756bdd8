#include "app/SingleInstance.h"

#include "core/records/SharedRecords.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinText.h"

namespace quorvel {

bool ClaimSingleInstance() {
  // The handle stays open, and the mutex owned, until the process ends; the
  // system releases it then, also after a crash (the next start sees
  // WAIT_ABANDONED and runs).
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, quorvel::win32::W(quorvel::kInstanceMutexName));
  return ::WaitForSingleObject(mutex, 0) != WAIT_TIMEOUT;
}

void ActivateRunningInstance() {
  HWND running = ::FindWindowW(quorvel::win32::W(quorvel::kMainWindowClass), nullptr);
  ::PostMessageW(running, quorvel::kAppNotify, quorvel::kAppNotifyActivate, 0);
}

}  // namespace quorvel
