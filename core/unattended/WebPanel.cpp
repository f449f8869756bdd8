#include "core/unattended/WebPanel.h"

#include "core/records/SharedRecords.h"
#include "platform/Primitives.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace qv {

Text PromoAddress(const Text& baseAddress) { return baseAddress + kPromoPath + kAppVersion; }

Text FileUrl(const Text& path) {
  Text url = path;
  for (auto& c : url)
    if (c == u'\\') c = u'/';
  return u"file:///" + url;
}

std::string BuiltInPage() {
  static const char* const lines[] = {
      "<html>",
      "<head>",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
      "<style>body{overflow:hidden;margin:0;font:12px sans-serif}.g{color:#080}.r{color:#c00}</style>",
      "<script>function WebMain(){}</script>",
      "</head>",
      "<body scroll=\"no\" onload=\"WebMain()\">",
      // Both spans are one line of the page.
      ("<span class=\"g\">Quorvel &#8212; &#26080;&#20154;&#20540;&#23432;&#25509;&#25910;&#25991;&#20214;</span> "
       "<span class=\"r\">&#20225;&#19994;&#31649;&#29702;&#33258;&#21160;&#21270;&#35299;&#20915;&#26041;&#26696;</span>"),
      "</body>",
      "</html>",
  };
  std::string page;
  for (const char* line : lines) {
    page += line;
    page += "\r\n";
  }
  return page;
}

WebPanel::WebPanel(Platform& p, IWebBrowserView& browser, Text appData, Text baseAddress, HWnd owner,
                   std::function<void(bool)> setCheckTimer)
    : p_(p),
      browser_(browser),
      appData_(std::move(appData)),
      baseAddress_(std::move(baseAddress)),
      owner_(owner),
      setCheckTimer_(std::move(setCheckTimer)) {}

void WebPanel::Start() {
  // Without a configured site there is nothing to load: show our own page.
  if (TrimText(baseAddress_).empty()) {
    FallBack();
    return;
  }
  browser_.Navigate(PromoAddress(baseAddress_));
}

void WebPanel::OvWebBrowserDocumentComplete() {
  browser_.StyleBody();
  if (tag_ == 0) setCheckTimer_(true);
}

void WebPanel::AdNavTimerTimer() {
  setCheckTimer_(false);
  DelayWithMessages(p_, 2000);
  const auto body = browser_.BodyOuterHtml();
  if (body && ContainsText(*body, kExpectedPageMark)) return;
  FallBack();
}

void WebPanel::RzLabel4Click() {
  const auto first = browser_.ElementInnerHtml(u"Div_Main");
  if (!first) {
    p_.notices.MessageBox(owner_, u"页面中没有 Div_Main 元素。", kApplicationTitle, win::MB_OK | win::MB_ICONERROR);
    return;
  }
  p_.notices.MessageBox(owner_, *first, kApplicationTitle, win::MB_OK);
  if (!browser_.ElementInnerHtml(u"Div_Main")) FallBack();
}

void WebPanel::FallBack() {
  tag_ = 1;
  const Text path = appData_ + kFallbackFileName;
  if (!p_.files.WriteFileAtomic(path, BuiltInPage())) {
    p_.notices.MessageBox(owner_, u"无法写入文件 " + path, kApplicationTitle, win::MB_OK | win::MB_ICONERROR);
    return;
  }
  browser_.Navigate(FileUrl(path));
}

}  // namespace qv
