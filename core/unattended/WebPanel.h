#pragma once
// The promotional strip at the bottom of the main window: the maker's page
// when it loads, otherwise a built-in copy for the rest of the run.
#include <functional>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace qv {

// What the panel needs of the hosted browser.
class IWebBrowserView {
 public:
  virtual ~IWebBrowserView() = default;
  virtual void Navigate(const Text& url) = 0;
  // None when there is no document or the read fails.
  virtual std::optional<Text> BodyOuterHtml() = 0;
  virtual std::optional<Text> ElementInnerHtml(const Text& name) = 0;
  // body.scroll "no", body.style.border "none", body.style.margin "0px".
  virtual void StyleBody() = 0;
};

inline constexpr char16_t kPromoPath[] = u"/static/Quorvel/index.htm?v=";
// The settings key of the site's base address.
inline constexpr char16_t kWebBaseAddressKey[] = u"WebBaseAddress";
inline constexpr char16_t kFallbackFileName[] = u"OvLog.dat";
inline constexpr char16_t kExpectedPageMark[] = u"WebMain";

Text PromoAddress(const Text& baseAddress);
// "file:///" and the path with every "\" turned into "/".
Text FileUrl(const Text& path);
// The built-in page, lines ended by CR LF. Plain ASCII (Chinese as character
// references), so it reads the same in every ANSI code page.
std::string BuiltInPage();

class WebPanel {
 public:
  // setCheckTimer enables or disables AdNavTimer.
  WebPanel(Platform& p, IWebBrowserView& browser, Text appData, Text baseAddress, HWnd owner,
           std::function<void(bool)> setCheckTimer);

  void Start();                       // set-up at window creation
  void OvWebBrowserDocumentComplete();
  void AdNavTimerTimer();
  void RzLabel4Click();
  int Tag() const { return tag_; }    // 1 once the built-in page is in use

 private:
  void FallBack();

  Platform& p_;
  IWebBrowserView& browser_;
  Text appData_;
  Text baseAddress_;
  HWnd owner_;
  std::function<void(bool)> setCheckTimer_;
  int tag_ = 0;
};

}  // namespace qv
