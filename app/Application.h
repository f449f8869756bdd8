#pragma once
// The application object: a hidden top-level window that carries the
// taskbar button under the application title, owns the main window, and
// shows the standard error box for errors that escape a handler.
#include <exception>
#include <functional>
#include <string>

#include "platform/win32/WinApi.h"

namespace quorvel {

class Application {
 public:
  explicit Application(HINSTANCE instance);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HINSTANCE Instance() const { return instance_; }
  HWND Handle() const { return handle_; }
  void SetTitle(const std::wstring& title);
  const std::wstring& Title() const { return title_; }
  void SetMainForm(HWND form) { mainForm_ = form; }
  // What minimising the application does (its taskbar button clicked, Win+M):
  // the main window hides to the notification area instead.
  void SetOnMinimize(std::function<void()> onMinimize) { onMinimize_ = std::move(onMinimize); }

  // Leaves the minimised state and shows the taskbar button again.
  void Restore();
  // Runs the message loop until the main window has closed; returns the exit code.
  int Run();
  // The standard error box, owned by the active window.
  void ShowException(const std::exception* error);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void HideToTray();

  HINSTANCE instance_;
  HWND handle_ = nullptr;
  HWND mainForm_ = nullptr;
  std::wstring title_;
  std::function<void()> onMinimize_;
};

}  // namespace quorvel
