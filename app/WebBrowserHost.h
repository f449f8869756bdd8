#pragma once
// The system's web browser control hosted in a plain window, without a
// framework: just enough OLE container for a small promotional strip that
// takes no keys and shows no menus, dialogs, script errors, new windows or
// downloads, and goes only where the strip allows (core/unattended/WebPanel.h).
#include <functional>
#include <memory>

#include "core/unattended/WebPanel.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

class WebBrowserHost : public quorvel::IWebBrowserView {
 public:
  struct Events {
    std::function<void()> documentComplete;
    // Asked before every navigation, of the strip or a frame in it; false
    // cancels it. None: every navigation is cancelled.
    std::function<bool(const quorvel::Text& url)> mayNavigate;
    // A navigation ended at this address (after any redirect).
    std::function<void(const quorvel::Text& url)> navigateComplete;
  };
  // None when the control cannot be created (no browser engine installed):
  // the strip then simply stays empty.
  static std::unique_ptr<WebBrowserHost> Create(HWND parent, const RECT& area, Events events);
  ~WebBrowserHost() override;
  WebBrowserHost(const WebBrowserHost&) = delete;
  WebBrowserHost& operator=(const WebBrowserHost&) = delete;

  void Navigate(const quorvel::Text& url) override;
  std::optional<quorvel::Text> BodyOuterHtml() override;
  std::optional<quorvel::Text> ElementInnerHtml(const quorvel::Text& name) override;
  void StyleBody() override;
  void Move(const RECT& area);

  class Site;

 private:
  WebBrowserHost() = default;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel
