#pragma once
// Numeric Win32 constants used by the portable layers (which never include
// <windows.h>). Values are the documented ones.
#include <cstdint>

namespace quorvel::win {

// Messages
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_GETTEXT = 0x000D;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_IME_CHAR = 0x0286;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr std::uint32_t WM_MOUSELAST = 0x020E;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_USER = 0x0400;

// Virtual keys
inline constexpr std::uint8_t VK_RETURN = 0x0D;
inline constexpr std::uint8_t VK_SHIFT = 0x10;
inline constexpr std::uint8_t VK_CONTROL = 0x11;
inline constexpr std::uint8_t VK_MENU = 0x12;  // Alt
inline constexpr std::uint8_t VK_S = 'S';

inline constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;
inline constexpr std::uint32_t MAPVK_VK_TO_VSC = 0;

// GetWindow commands
inline constexpr std::uint32_t GW_HWNDFIRST = 0;
inline constexpr std::uint32_t GW_HWNDLAST = 1;
inline constexpr std::uint32_t GW_HWNDNEXT = 2;
inline constexpr std::uint32_t GW_HWNDPREV = 3;
inline constexpr std::uint32_t GW_OWNER = 4;
inline constexpr std::uint32_t GW_CHILD = 5;

// SetWindowPos: HWND_NOTOPMOST is (HWND)-2, kept here in the 32-bit handle
// space; the Win32 layer sign-extends it.
inline constexpr std::uint32_t HWND_NOTOPMOST = 0xFFFFFFFEu;
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;

// ShowWindow commands
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_RESTORE = 9;

// MessageBox flags and results
inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONWARNING = 0x30;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// The file dialogs' file-name box (dlgs.h): cmb13 in the Explorer-style
// dialog and the newer one, edt1 in the older one.
inline constexpr int cmb13 = 0x47C;
inline constexpr int edt1 = 0x480;

// Wait results
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x102;

// Accessibility
inline constexpr std::int32_t OBJID_CLIENT = -4;
inline constexpr std::int32_t CHILDID_SELF = 0;
inline constexpr std::int32_t ROLE_SYSTEM_LINK = 30;
inline constexpr std::int32_t ROLE_SYSTEM_LIST = 33;
inline constexpr std::int32_t ROLE_SYSTEM_LISTITEM = 34;
inline constexpr std::int32_t ROLE_SYSTEM_STATICTEXT = 41;
inline constexpr std::int32_t ROLE_SYSTEM_TEXT = 42;
inline constexpr std::int32_t ROLE_SYSTEM_PUSHBUTTON = 43;

// Registry value types
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// DPI
inline constexpr int LOGPIXELSX = 88;

}  // namespace quorvel::win
