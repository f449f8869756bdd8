#include "core/discovery/WindowScanner.h"

#include "core/client/Identity.h"
#include "core/discovery/PopupSearchThread.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"

namespace qv {

std::uint32_t ScanIntervalMs(const Text& edtCkFileTime) {
  constexpr std::uint32_t kDefaultSeconds = 5;
  const Text& text = edtCkFileTime;
  std::size_t i = (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
  if (i == text.size()) return kDefaultSeconds * 1000;
  std::int64_t seconds = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return kDefaultSeconds * 1000;
    seconds = seconds * 10 + (text[i] - u'0');
    if (seconds > 0x7FFFFFFF) return kDefaultSeconds * 1000;
  }
  if (text[0] == u'-') seconds = -seconds;
  return static_cast<std::uint32_t>(seconds * 1000);
}

void WindowScanner::ListenFileTimer(const Text& edtCkFileTime, const std::function<void(std::uint32_t)>& setInterval) {
  Platform& p = services_->platform;
  if (setInterval) setInterval(ScanIntervalMs(edtCkFileTime));
  for (const HWnd window : GetTopWindows(p, qq::kWindowClass, Text{}, true)) {
    Rect r;
    if (!p.desktop.GetWindowRect(window, r)) continue;
    const std::int32_t width = r.Width();
    const std::int32_t height = r.Height();
    if (width >= qq::kChatMinWidth && height >= qq::kChatMinHeight)
      p.desktop.PostMessage(mainWindow_, WM_APP_NOTIFY, APPNOTIFY_CHAT_WINDOW, static_cast<std::intptr_t>(window));
    if (width == qq::kPopupWidth && height == qq::kPopupHeight) StartPopupSearch(services_, window);
  }
}

bool WindowScanner::ApplicationMsg(const TFormMsg& msg) {
  if (msg.wParam != APPNOTIFY_CHAT_WINDOW) return false;
  Platform& p = services_->platform;
  const auto window = static_cast<HWnd>(msg.lParam);
  if (!p.desktop.IsWindow(window)) return false;
  if (p.desktop.GetClassName(window, 255) != qq::kWindowClass) return false;
  const Text exeName = ExtractFileName(GetWindowExePath(p, window));
  if (exeName.empty() || !SameTextIgnoreCase(exeName, qq::kExeName)) return false;
  if (services_->waiting && !services_->waiting->TryAdd(window)) return false;
  const std::uint64_t thread = TRevFileThread::Create(services_, window);
  if (thread == 0) return false;
  services_->shared->RevThreads.Append(thread);
  return true;
}

}  // namespace qv
