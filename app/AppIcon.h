#pragma once
// The program's own icon from its resources, at the system's large or small
// icon size. Shared handles: the system frees them with the program.
#include "app/Resources.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

inline HICON LoadAppIcon(bool small) {
  const int cx = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  const int cy = ::GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
  HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_QUORVEL), IMAGE_ICON, cx, cy,
                             LR_SHARED);
  return icon ? static_cast<HICON>(icon) : ::LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace quorvel
