#include "platform/win32/Win32Clock.h"

#include "platform/win32/WinApi.h"

namespace quorvel::win32 {

Win32Clock::Win32Clock() : neverSignalled_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

std::uint32_t Win32Clock::GetTickCount() { return ::GetTickCount(); }

void Win32Clock::Sleep(std::int32_t milliseconds) { ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }

std::uint32_t Win32Clock::MsgWait(std::uint32_t timeoutMs) {
  HANDLE event = neverSignalled_.Get();
  if (!event) {
    // Without the event the wait still has to return on messages.
    return ::MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
  }
  return ::MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMs, QS_ALLINPUT);
}

void Win32Clock::ProcessMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // A wait inside a handler must not swallow the end of the program: the
      // outer message loop has to see the quit request too.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

LocalTime Win32Clock::Now() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.millisecond = st.wMilliseconds;
  t.dayOfWeek = st.wDayOfWeek;
  return t;
}

}  // namespace quorvel::win32
