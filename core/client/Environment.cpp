/*
 * Works out the desktop folder from the shell, then the registry, then the user profile, and
 * separately turns off Explorer's hiding of file extensions, with a message box when that fails.
 */
#include "core/client/Environment.h"

#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

Text GetDesktopFolder(Platform& p, const Text& valueName) {
  Text folder = p.shell.GetShellDesktopPath().value_or(Text{});
  if (folder.empty()) {
    if (auto key = p.registry.OpenKey(RegRoot::CurrentUser,
                                      u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false,
                                      false))
      folder = key->ReadString(valueName).value_or(Text{});
  }
  if (!TrimText(folder).empty()) return folder + u"\\";
  const Text profile = p.shell.GetEnvironmentVariable(u"USERPROFILE");
  if (p.files.DirectoryExists(profile + u"\\Desktop\\")) return profile + u"\\Desktop\\";
  // The last resort is returned unchecked, so the folder need not exist.
  return profile + u"\\桌面\\";
}

void ShowFileExtensions(Platform& p, HWnd owner) {
  auto key = p.registry.OpenKey(RegRoot::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                                false, true);
  if (!key) {
    // A read-only open tells a missing key from one we may not write.
    if (!p.registry.OpenKey(RegRoot::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                            false, false))
      return;
    p.notices.MessageBox(owner, kShowExtensionsFailed, kNoticeCaption, win::MB_OK | win::MB_ICONWARNING);
    return;
  }
  const auto value = key->ReadDword(u"HideFileExt");
  bool ok = value.has_value();
  // Only 1 is changed and other values stay as they are, while a value that is missing or
  // unreadable counts as a failure and warns.
  if (ok && *value == 1) ok = key->WriteDword(u"HideFileExt", 0);
  if (!ok) p.notices.MessageBox(owner, kShowExtensionsFailed, kNoticeCaption, win::MB_OK | win::MB_ICONWARNING);
}

}  // namespace quorvel
