#pragma once
// Starting the program with Windows through a Run key: the machine's when the
// user may write it, else the user's own.
#include "platform/Platform.h"

namespace qv {

inline constexpr char16_t kAutostartValue[] = u"OrvaneQuorvel";
inline constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kAutostartNotice[] = u"软件自动启动需要写入到注册表,如安全软件有提示,请点允许并信任!";
inline constexpr char16_t kAutostartDone[] = u"操作成功!";
inline constexpr char16_t kAutostartFailed[] = u"写入自动启动到注册表失败,请退出安全软件后重试!";

// The Run entry's data: the executable's path, quoted when it holds a blank so
// that Windows cannot start "C:\Program.exe" in its place.
Text AutostartCommand(const Text& exePath);

// The click on "开机自动启动": writes or removes the entry and tells the user.
// Checking writes the machine's Run key; where that is refused (every user
// without administrator rights) the user's Run key, which starts the program
// at this user's logon just the same. Unchecking removes the entry from both.
// Returns whether the registry now says what the box says.
bool ckAutoRunClick(Platform& p, HWnd owner, bool checked);

}  // namespace qv
