#pragma once
// The tray menu's picture item BtnAbout: the program's icon with its name and
// version, drawn once as a bitmap the menu shows as it is.
#include "app/GdiObject.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

GdiObject<HBITMAP> MakeAboutPicture();

}  // namespace quorvel
