#pragma once
// The client's top-level windows: chat windows and popups (class
// "TXGuiFoundation", drawn without a frame so that the client area starts at
// the window's corner) and the hidden marker window that carries the QQ number.
#include <windows.h>

#include <string>

namespace fakeqq {

inline constexpr wchar_t kClientClass[] = L"TXGuiFoundation";
inline constexpr wchar_t kMarkerPrefix[] = L"qqexchangewnd_shortcut_prefix_";

// Registers the class and creates every window of the model; returns the
// marker window, which also carries the client's timers.
HWND CreateClientWindows(HINSTANCE instance, const std::wstring& stopFile);

// The command line that starts the client again (restart fault).
void SetRestartCommand(const std::wstring& commandLine);
// The client ends, as a crash or an update ends it, and a new process of it
// shows the same windows again after the fault's delay.
[[noreturn]] void RestartClient(const std::string& reason);

}  // namespace fakeqq
