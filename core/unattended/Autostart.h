#pragma once
// Starting the program with Windows through the user's own Run key. The
// program is a per-user one (installed into the user's profile, or a portable
// copy in a folder other users may write): an entry in the machine's key
// would start it at every user's logon, an administrator's included, from a
// place any of them could replace. An entry an earlier version wrote there is
// removed.
#include "platform/Platform.h"

namespace quorvel {

inline constexpr char16_t kAutostartValue[] = u"OrvaneQuorvel";
inline constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kAutostartNotice[] = u"软件自动启动需要写入到注册表,如安全软件有提示,请点允许并信任!";
inline constexpr char16_t kAutostartDone[] = u"操作成功!";
inline constexpr char16_t kAutostartFailed[] = u"写入自动启动到注册表失败,请退出安全软件后重试!";

// The Run entry's data: the executable's path, quoted when it holds a blank so
// that Windows cannot start "C:\Program.exe" in its place.
Text AutostartCommand(const Text& exePath);

// The click on "开机自动启动": writes or removes the entry and tells the user.
// Checking writes the user's Run key and removes the machine's entry where
// the user may (it would start the program a second time, and for everyone).
// Unchecking removes the entry from both. Returns whether the user's key now
// says what the box says and, when unchecked, no machine entry is left.
bool SetAutostart(Platform& p, HWnd owner, bool checked);

}  // namespace quorvel
