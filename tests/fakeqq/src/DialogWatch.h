#pragma once
// When a posted Enter reaches a dialog's own thread, written to the
// transcript, so that a benchmark can tell the time the automation takes
// from the client's own time (building the dialog, acting on the Enter).
// Only posted messages are hooked: a hook on every sent message would slow
// the dialog itself.
#include <windows.h>

#include <string>

namespace fakeqq {

// Installed on the thread that is about to run a dialog, for that dialog's
// lifetime; purpose and offer are written with each event.
class DialogWatch {
 public:
  DialogWatch(std::string purpose, std::wstring offer);
  ~DialogWatch();
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

 private:
  static LRESULT CALLBACK OnMessageRetrieved(int code, WPARAM wParam, LPARAM lParam);
  void Write(const char* event, HWND hwnd);

  std::string purpose_;
  std::wstring offer_;
  HHOOK retrieved_ = nullptr;
  bool entered_ = false;
};

}  // namespace fakeqq
