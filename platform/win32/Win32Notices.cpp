/*
 * Converts the portable handle and texts for MessageBoxW, which blocks until the user answers and
 * returns the chosen button's id.
 */
#include "platform/win32/Win32Notices.h"

#include "platform/win32/WinApi.h"

#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

int Win32Notices::MessageBox(HWnd owner, const Text& text, const Text& caption, std::uint32_t flags) {
  return ::MessageBoxW(ToHwnd(owner), W(text), W(caption), flags);
}

}  // namespace quorvel::win32
