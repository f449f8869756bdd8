#pragma once
// The real operating system behind the seam. Create it on the main thread
// (the one that runs the message loop) and keep it for the life of the
// program; everything it hands out refers to its members.
#include "platform/Platform.h"
#include "platform/win32/Win32Accessibility.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32DataProtection.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32FileOrigin.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Notices.h"
#include "platform/win32/Win32Processes.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32SystemPower.h"
#include "platform/win32/Win32Threads.h"

namespace quorvel::win32 {

class Win32Platform {
 public:
  Win32Platform() = default;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Platform& AsPlatform() { return platform_; }
  // Right before the process ends (Win32Input::ReleaseHeldKeys).
  void ReleaseHeldKeys() { input_.ReleaseHeldKeys(); }

 private:
  Win32Desktop desktop_;
  Win32Input input_;
  Win32Clock clock_;
  Win32Accessibility accessibility_;
  Win32Processes processes_;
  Win32FileSystem files_;
  Win32Registry registry_;
  Win32Shell shell_;
  Win32Notices notices_;
  Win32Threads threads_;
  Win32FileOrigin fileOrigin_;
  Win32DataProtection dataProtection_;
  Win32SystemPower power_;
  Platform platform_{desktop_,  input_,   clock_,   accessibility_, processes_,       files_, registry_,
                     shell_,    notices_, threads_, fileOrigin_,    dataProtection_, power_};
};

}  // namespace quorvel::win32
