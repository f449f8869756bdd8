/*
 * Turns the program's automatic start on or off through one LocalMachine registry value, with a
 * message box before and after.
 */
#include "core/Autostart.h"

#include "core/Environment.h"
#include "platform/WinConst.h"

namespace qv {

Text AutostartCommand(const Text& exePath) {
  // Quotes keep a path with blanks in one piece: C:\My App\a.exe is stored as "C:\My App\a.exe".
  if (exePath.find(u' ') == Text::npos || exePath.starts_with(u"\"")) return exePath;
  return u"\"" + exePath + u"\"";
}

bool ckAutoRunClick(Platform& p, HWnd owner, bool checked) {
  constexpr std::uint32_t kWarn = win::MB_OK | win::MB_ICONWARNING;
  p.notices.MessageBox(owner, kAutostartNotice, kNoticeCaption, kWarn);
  bool ok = false;
  if (auto key = p.registry.OpenKey(RegRoot::LocalMachine, kRunKey, false, true)) {
    // Removing a value that is already absent succeeds; a key that did not open leaves ok false.
    if (checked)
      ok = key->WriteString(kAutostartValue, AutostartCommand(p.processes.GetOwnExecutablePath()));
    else
      ok = !key->ValueExists(kAutostartValue) || key->DeleteValue(kAutostartValue);
  }
  p.notices.MessageBox(owner, ok ? kAutostartDone : kAutostartFailed, kNoticeCaption, kWarn);
  return ok;
}

}  // namespace qv
