/*
 * Runs work on detached threads and carries calls from them to the main thread. The constructor
 * records the creating thread and makes a message-only window there. Synchronize sends that window
 * a pointer to a PendingCall, the window procedure runs the function, and an exception travels
 * back in the same structure.
 */
#include "platform/win32/Win32Threads.h"

#include "platform/win32/WinApi.h"

#include <exception>
#include <thread>

namespace quorvel::win32 {

namespace {

constexpr UINT kRunCall = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"QuorvelSynchronizeWindow";

// Lives on the stack of the waiting caller, which SendMessageW holds until the window procedure
// has returned, so plain pointers are enough.
struct PendingCall {
  const std::function<void()>* fn = nullptr;
  std::exception_ptr error;
  bool ran = false;
};

LRESULT CALLBACK SynchronizeWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRunCall) {
    auto* call = reinterpret_cast<PendingCall*>(lParam);
    // Nothing may unwind through the window procedure; the caller gets it back.
    try {
      (*call->fn)();
    } catch (...) {
      call->error = std::current_exception();
    }
    call->ran = true;
    return 1;
  }
  return ::DefWindowProcW(window, msg, wParam, lParam);
}

// Finds the module by an address inside it, so the class and its window use the same instance even
// if this code is linked into a DLL.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SynchronizeWindowProc), &module);
  return module;
}

void RegisterWindowClassOnce() {
  // A static local is initialised once, even when several threads arrive together.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SynchronizeWindowProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

}  // namespace

Win32Threads::Win32Threads() : mainThreadId_(::GetCurrentThreadId()), window_(nullptr) {
  RegisterWindowClassOnce();
  window_ = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
}

Win32Threads::~Win32Threads() {
  if (window_) ::DestroyWindow(static_cast<HWND>(window_));
}

void Win32Threads::Start(std::function<void()> body) {
  // Detached, so nothing can join the worker: whatever the body uses must outlive it.
  std::thread([body = std::move(body)] {
    // An error that escapes a worker's work ends that worker quietly.
    try {
      body();
    } catch (...) {
    }
  }).detach();
}

void Win32Threads::Synchronize(const std::function<void()>& fn) {
  // On the main thread the function is called directly and needs no message loop.
  if (::GetCurrentThreadId() == mainThreadId_ || !window_) {
    fn();
    return;
  }
  PendingCall call;
  call.fn = &fn;
  ::SendMessageW(static_cast<HWND>(window_), kRunCall, 0, reinterpret_cast<LPARAM>(&call));
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace quorvel::win32
