#include "app/unQuorvelForm.h"

#include <cmath>

#include "helper/ovHelper.h"
#include "platform/Primitives.h"
#include "platform/win32/WinText.h"

namespace quorvel {

namespace {

constexpr wchar_t kCaptionSlogan[] = L" / 企业管理自动化解决方案";

// Client sizes of 530 x 300 at 96 dpi plus 120 for frame and caption; halves
// round to the even neighbour, as the default floating-point rounding does.
SIZE FormSizeForDpi(int dpi) {
  const auto scaled = [dpi](int length) { return static_cast<LONG>(std::nearbyint(dpi * length / 96.0)); };
  return SIZE{scaled(530) + 120, scaled(300) + 120};
}

std::wstring AppTitle() {
  return L"Quorvel v" + std::wstring(qv::win32::W(qv::kAppVersion));
}

void RegisterFormClass(HINSTANCE instance, WNDPROC windowProc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  // A second start finds the running instance by this class name alone.
  wc.lpszClassName = qv::win32::W(qv::kMainWindowClass);
  ::RegisterClassExW(&wc);
}

}  // namespace

TQuorvelForm::TQuorvelForm(TApplication& application, qv::Platform& platform)
    : application_(application), platform_(platform) {
  RegisterFormClass(application_.Instance(), WindowProc);
  // Owned by the application window, so the taskbar button stays that window's.
  handle_ = ::CreateWindowExW(0, qv::win32::W(qv::kMainWindowClass), L"",
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, CW_USEDEFAULT,
                              CW_USEDEFAULT, 650, 420, application_.Handle(), nullptr, application_.Instance(), this);
  application_.SetMainForm(handle_);
}

TQuorvelForm::~TQuorvelForm() {
  if (handle_) ::DestroyWindow(handle_);
}

void TQuorvelForm::Show() {
  ::ShowWindow(application_.Handle(), SW_SHOWNA);
  ::ShowWindow(handle_, SW_SHOWNORMAL);
  ::UpdateWindow(handle_);
}

void TQuorvelForm::FormCreate() {
  const SIZE size = FormSizeForDpi(qv::GetScreenDpi(platform_));
  RECT desktop{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  const int x = desktop.left + (desktop.right - desktop.left - size.cx) / 2;
  const int y = desktop.top + (desktop.bottom - desktop.top - size.cy) / 2;
  ::SetWindowPos(handle_, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowTextW(handle_, (AppTitle() + kCaptionSlogan).c_str());
}

void TQuorvelForm::ApplicationMsg(qv::TFormMsg& msg) {
  if (msg.wParam == qv::APPNOTIFY_ACTIVATE) ActivateWindow();
}

void TQuorvelForm::ActivateWindow() {
  application_.Restore();
  if (::IsIconic(handle_)) ::ShowWindow(handle_, SW_RESTORE);
  ::ShowWindow(handle_, SW_SHOW);
  ::SetForegroundWindow(application_.Handle());
}

void TQuorvelForm::HookStart() { ::StartHook(::GetCurrentProcessId()); }

void TQuorvelForm::HookEnd() { ::EndHook(); }

LRESULT TQuorvelForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      FormCreate();
      return 0;
    case qv::WM_APP_NOTIFY: {
      qv::TFormMsg formMsg = qv::TFormMsg::From(msg, wParam, lParam);
      ApplicationMsg(formMsg);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(handle_, msg, wParam, lParam);
  }
}

LRESULT CALLBACK TQuorvelForm::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TQuorvelForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TQuorvelForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(window, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The window is gone; the object may live on until the end of wWinMain.
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
    return ::DefWindowProcW(window, msg, wParam, lParam);
  }
  // An error in a handler is shown in the standard error box and the program
  // goes on; nothing unwinds into the system's dispatch.
  try {
    return self->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& error) {
    self->application_.ShowException(&error);
  } catch (...) {
    self->application_.ShowException(nullptr);
  }
  return 0;
}

}  // namespace quorvel
