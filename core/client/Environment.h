#pragma once
// The user's desktop folder, and Explorer's hiding of file extensions.
#include "platform/Platform.h"

namespace quorvel {

inline constexpr char16_t kShowExtensionsFailed[] = u"更改文件夹显示后缀名失败!可能会导致接收失败!";
inline constexpr char16_t kNoticeCaption[] = u"提示";

// The desktop folder followed by one backslash; never fails.
Text GetDesktopFolder(Platform& p, const Text& valueName = u"Desktop");

// Sets HideFileExt from 1 to 0; warns (owned by owner) when the value cannot
// be read or written.
void ShowFileExtensions(Platform& p, HWnd owner);

}  // namespace quorvel
