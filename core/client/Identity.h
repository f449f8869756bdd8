#pragma once
// Which executable owns a window, and the QQ number its client process publishes.
#include "platform/Platform.h"

namespace quorvel {

// The full path of the owning process's executable; only its file name when
// the full path cannot be read; empty when the window is gone.
Text GetWindowExePath(Platform& p, HWnd window);

// The number after "prefix_" in the title of the hidden marker window of the
// window's process; "0" when there is none.
Text GetProcessQQ(Platform& p, HWnd window);

}  // namespace quorvel
