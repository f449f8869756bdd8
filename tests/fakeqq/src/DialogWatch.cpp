#include "DialogWatch.h"

#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

// One dialog runs per thread, so the hooks find their watch here.
thread_local DialogWatch* current = nullptr;

}  // namespace

DialogWatch::DialogWatch(std::string purpose, std::wstring offer)
    : purpose_(std::move(purpose)), offer_(std::move(offer)) {
  current = this;
  retrieved_ = SetWindowsHookExW(WH_GETMESSAGE, OnMessageRetrieved, nullptr, GetCurrentThreadId());
}

DialogWatch::~DialogWatch() {
  if (retrieved_ != nullptr) UnhookWindowsHookEx(retrieved_);
  current = nullptr;
}

void DialogWatch::Write(const char* event, HWND hwnd) {
  Fields f;
  f["purpose"] = purpose_;
  f["offer"] = Narrow(offer_);
  f["hwnd"] = HandleValue(hwnd);
  Transcript::Get().Write(event, f);
}

// The first Enter taken off the thread's queue: the key the automation posts
// to the dialog's button, as the dialog receives it.
LRESULT CALLBACK DialogWatch::OnMessageRetrieved(int code, WPARAM wParam, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && current != nullptr && !current->entered_ &&
      msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    current->entered_ = true;
    current->Write("dialog_enter", msg->hwnd);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace fakeqq
