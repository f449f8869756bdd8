// Entry of Quorvel.exe: one running instance, the application window, the
// main window, and the message loop.
#include "app/Application.h"
#include "app/SingleInstance.h"
#include "app/QuorvelForm.h"
#include "core/records/SharedRecords.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinText.h"

#include <commctrl.h>

namespace {

// Libraries loaded at run time come from the system folder alone, never from
// the current folder or the program's own, either of which may be a download
// folder with a planted library. (ovHelper.dll, bound at load time, is found
// beside the program by the loader, which this does not change.)
void RestrictLibrarySearch() {
  ::SetDllDirectoryW(L"");
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  RestrictLibrarySearch();
  if (!quorvel::ClaimSingleInstance()) {
    quorvel::ActivateRunningInstance();
    return 0;
  }

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  // Workers are never stopped or awaited: a watcher may be waiting for a
  // transfer that never ends, a search may be stuck in a client that stopped
  // answering, a reply may still be typed. They hold this object by reference
  // until they end, so it is never torn down: the process ends below, which
  // stops them first, while it still stands.
  quorvel::win32::Win32Platform platform;
  int exitCode = 0;
  {
    quorvel::Application application(instance);
    application.SetTitle(quorvel::win32::W(quorvel::kApplicationTitle));
    quorvel::QuorvelForm form(application, platform.AsPlatform());
    form.ShowAtStart();
    exitCode = application.Run();
  }
  platform.ReleaseHeldKeys();
  ::ExitProcess(static_cast<UINT>(exitCode));
}
