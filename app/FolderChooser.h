#pragma once
// The system's folder browser for the storage folder.
#include <optional>

#include "core/form/FormView.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

// The chosen folder, or none when the user cancels.
std::optional<quorvel::Text> ChooseFolder(HWND owner, const quorvel::FolderChooserRequest& request);

}  // namespace quorvel
