#include "core/unattended/Autostart.h"

#include "core/client/Environment.h"
#include "platform/WinConst.h"

namespace quorvel {

namespace {

bool WriteUserEntry(Platform& p, const Text& command) {
  auto key = p.registry.OpenKey(RegRoot::CurrentUser, kRunKey, true, true);
  return key && key->WriteString(kAutostartValue, command);
}

// True when no entry is left under this root. An entry is looked for before
// the key is opened for writing, so a user without rights to the machine's
// key can still uncheck the box when only the user's key held the entry.
bool RemoveEntry(Platform& p, RegRoot root) {
  {
    auto reading = p.registry.OpenKey(root, kRunKey, false, false);
    if (!reading || !reading->ValueExists(kAutostartValue)) return true;
  }
  auto key = p.registry.OpenKey(root, kRunKey, false, true);
  return key && key->DeleteValue(kAutostartValue);
}

}  // namespace

Text AutostartCommand(const Text& exePath) {
  if (exePath.find(u' ') == Text::npos || exePath.starts_with(u"\"")) return exePath;
  return u"\"" + exePath + u"\"";
}

bool SetAutostart(Platform& p, HWnd owner, bool checked) {
  constexpr std::uint32_t kWarn = win::MB_OK | win::MB_ICONWARNING;
  p.notices.MessageBox(owner, kAutostartNotice, kNoticeCaption, kWarn);
  bool ok = false;
  if (checked) {
    ok = WriteUserEntry(p, AutostartCommand(p.processes.GetOwnExecutablePath()));
    // One entry only: a second one would start the program twice at logon,
    // and the second start shows the hidden window.
    if (ok) RemoveEntry(p, RegRoot::LocalMachine);
  } else {
    const bool machine = RemoveEntry(p, RegRoot::LocalMachine);
    const bool user = RemoveEntry(p, RegRoot::CurrentUser);
    ok = machine && user;
  }
  p.notices.MessageBox(owner, ok ? kAutostartDone : kAutostartFailed, kNoticeCaption, kWarn);
  return ok;
}

}  // namespace quorvel
