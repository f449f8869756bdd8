#pragma once
// The Windows headers, for code that also implements or calls the seam. The
// seam's methods carry the plain names of the Win32 functions they stand for
// (GetClassName, SendMessage, MessageBox ...), which the Windows headers turn
// into macros for the A/W variants; those macros are dropped here, and this
// code calls the W functions by their full names.
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <unknwn.h>

#undef DeleteFile
#undef FindWindow
#undef FindWindowEx
#undef GetClassName
#undef GetEnvironmentVariable
#undef GetRoleText
#undef GetStateText
#undef GetWindowText
#undef MapVirtualKey
#undef MessageBox
#undef PostMessage
#undef SendMessage
