// A target window for the input tests. It appends one line per message it
// receives to the file named first on its command line, written at once so
// that another process can read it while the window runs:
//   tick message wParam lParam shift alt
// (hexadecimal except tick; shift and alt are 1 when GetKeyState reports the
// key down while this message is handled). The window's title is the second
// argument, so that each test finds its own window. Posted WM_APP + 0x51,
// the window stops answering for good, as a hung client's does.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;

void Record(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_log == INVALID_HANDLE_VALUE) return;
  const int shift = (::GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0;
  const int alt = (::GetKeyState(VK_MENU) & 0x8000) ? 1 : 0;
  char line[128];
  const int length = std::snprintf(line, sizeof(line), "%lu %x %llx %llx %d %d\n", ::GetTickCount(), msg,
                                   static_cast<unsigned long long>(wParam),
                                   static_cast<unsigned long long>(static_cast<ULONG_PTR>(lParam)), shift, alt);
  DWORD written = 0;
  ::WriteFile(g_log, line, static_cast<DWORD>(length), &written, nullptr);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Record(msg, wParam, lParam);
  switch (msg) {
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      // Alt alone would otherwise open the system menu's modal loop.
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_APP + 0x51:
      for (;;) ::Sleep(1000);
    default:
      return ::DefWindowProcW(window, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 2;
  g_log = ::CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_log == INVALID_HANDLE_VALUE) return 3;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"QvMsgRecorder";
  ::RegisterClassExW(&wc);
  HWND window = ::CreateWindowExW(0, L"QvMsgRecorder", argv[2], WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
                                  nullptr, instance, nullptr);
  if (!window) return 4;
  ::ShowWindow(window, SW_SHOWNORMAL);
  // keybd_event reaches the window with the keyboard focus.
  ::SetForegroundWindow(window);
  ::SetFocus(window);
  ::LocalFree(argv);

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  ::CloseHandle(g_log);
  return 0;
}
