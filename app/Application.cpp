#include "app/Application.h"

#include <string>

#include "app/AppIcon.h"

namespace quorvel {

namespace {

constexpr wchar_t kApplicationWindowClass[] = L"TQuorvelApplication";

std::wstring Widen(const char* text) {
  // what() texts of the standard library are ASCII; others come through as is.
  std::wstring wide;
  for (const char* p = text; p && *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

}  // namespace

Application::Application(HINSTANCE instance) : instance_(instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  // The taskbar button is this window's: it shows this icon.
  wc.hIcon = LoadAppIcon(false);
  wc.hIconSm = LoadAppIcon(true);
  wc.lpszClassName = kApplicationWindowClass;
  ::RegisterClassExW(&wc);
  // Zero-sized and never painted: its only visible part is the taskbar button.
  handle_ = ::CreateWindowExW(0, kApplicationWindowClass, L"",
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                              nullptr, instance_, this);
}

Application::~Application() {
  if (handle_) ::DestroyWindow(handle_);
}

void Application::SetTitle(const std::wstring& title) {
  title_ = title;
  ::SetWindowTextW(handle_, title_.c_str());
}

void Application::Restore() {
  if (::IsIconic(handle_)) ::ShowWindow(handle_, SW_RESTORE);
  ::ShowWindow(handle_, SW_SHOWNA);
}

int Application::Run() {
  MSG msg;
  BOOL got;
  while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void Application::HideToTray() {
  // Nothing unwinds into the system's dispatch.
  try {
    onMinimize_();
  } catch (...) {
  }
}

void Application::ShowException(const std::exception* error) {
  const std::wstring text = error ? Widen(error->what()) : std::wstring(L"Unknown error");
  ::MessageBoxW(::GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK Application::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Application*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (msg) {
    case WM_SETFOCUS:
      // Activating the application (as a second start does) means activating
      // its main window; this window has nothing to take the keyboard.
      if (self && self->mainForm_ && ::IsWindowVisible(self->mainForm_)) ::SetActiveWindow(self->mainForm_);
      return 0;
    case WM_CLOSE:
      if (self && self->mainForm_) ::PostMessageW(self->mainForm_, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE && self && self->onMinimize_) {
        self->HideToTray();
        return 0;
      }
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED && self && self->onMinimize_) self->HideToTray();
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace quorvel
