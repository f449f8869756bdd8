#pragma once
// The system's web browser control hosted in a plain window, without a
// framework: just enough OLE container for a small promotional strip that
// takes no keys and shows no menus or dialogs.
#include <functional>
#include <memory>

#include "core/unattended/WebPanel.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

class WebBrowserHost : public qv::IWebBrowserView {
 public:
  // None when the control cannot be created (no browser engine installed):
  // the strip then simply stays empty.
  static std::unique_ptr<WebBrowserHost> Create(HWND parent, const RECT& area,
                                                std::function<void()> onDocumentComplete);
  ~WebBrowserHost() override;
  WebBrowserHost(const WebBrowserHost&) = delete;
  WebBrowserHost& operator=(const WebBrowserHost&) = delete;

  void Navigate(const qv::Text& url) override;
  std::optional<qv::Text> BodyOuterHtml() override;
  std::optional<qv::Text> ElementInnerHtml(const qv::Text& name) override;
  void StyleBody() override;
  void Move(const RECT& area);

  class Site;

 private:
  WebBrowserHost() = default;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel
