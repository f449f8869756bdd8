#pragma once
// The promotional strip at the bottom of the main window: the maker's page
// when it loads, otherwise a built-in copy for the rest of the run.
//
// The strip is the system's old HTML engine inside this process, without a
// browser's sandbox, so what it may load is narrow: the built-in page by
// default; the configured site only when its address is https (a page over
// plain http can be replaced by anyone on the way, and its script would run
// here); navigation to any other origin cancelled, a redirect away from the
// site answered with the built-in page, no new windows, no downloads, and no
// box for a script error.
#include <functional>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace quorvel {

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
// "https://" (any letter case), a host of ASCII letters, digits, "-" and
// ".", an optional ":port" and an optional path of printable ASCII; nothing
// that could hide another host (user names, "\", blanks, controls) and no
// query, fragment or escapes.
bool IsAllowedSiteAddress(const Text& baseAddress);
// "https://host[:port]" of an https address, the host in lower case and
// 443 left out; none for any other address.
std::optional<Text> HttpsOrigin(const Text& url);
// "file:///" and the path with every "\" turned into "/".
Text FileUrl(const Text& path);
// The built-in page, lines ended by CR LF. Plain ASCII (Chinese as character
// references), so it reads the same in every ANSI code page.
std::string BuiltInPage();

class WebPanel {
 public:
  // setCheckTimer enables or disables WebPanelCheck.
  WebPanel(Platform& p, IWebBrowserView& browser, Text appData, Text baseAddress, HWnd owner,
           std::function<void(bool)> setCheckTimer);

  void Start();                       // set-up at window creation
  // Whether the strip may load url, in its own frame or any frame of it:
  // the built-in page, or a page of the configured site's origin.
  bool MayNavigate(const Text& url) const;
  // A navigation has ended at url (after any redirect): a page the strip
  // may not show gives way to the built-in page.
  void WebPanelNavigateComplete(const Text& url);
  void WebPanelDocumentComplete();
  void CheckWebPanelPage();
  void ShowWebPanelMainText();
  bool BuiltInPageInUse() const { return builtInPageInUse_; }

 private:
  void FallBack();

  Platform& p_;
  IWebBrowserView& browser_;
  Text appData_;
  Text baseAddress_;
  std::optional<Text> siteOrigin_;  // none: the built-in page only
  HWnd owner_;
  std::function<void(bool)> setCheckTimer_;
  bool builtInPageInUse_ = false;
};

}  // namespace quorvel
