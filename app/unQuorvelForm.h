#pragma once
// The main window, TQuorvelForm: the program's one window. A second start of
// the program finds it by its class name and asks it to show itself.
#include "app/Application.h"
#include "core/UnitDefine.h"
#include "platform/Platform.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

class TQuorvelForm {
 public:
  TQuorvelForm(TApplication& application, qv::Platform& platform);
  ~TQuorvelForm();
  TQuorvelForm(const TQuorvelForm&) = delete;
  TQuorvelForm& operator=(const TQuorvelForm&) = delete;

  HWND Handle() const { return handle_; }
  void Show();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void FormCreate();
  void ApplicationMsg(qv::TFormMsg& msg);
  // Restores, shows and raises the window, also from the notification area.
  void ActivateWindow();
  // The hook library is told when receiving is switched on and off.
  void HookStart();
  void HookEnd();

  TApplication& application_;
  qv::Platform& platform_;
  HWND handle_ = nullptr;
};

}  // namespace quorvel
