#include "core/unattended/WebPanel.h"

#include "core/records/SharedRecords.h"
#include "platform/Primitives.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {

Text PromoAddress(const Text& baseAddress) { return baseAddress + kPromoPath + kAppVersion; }

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsHostCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

constexpr std::u16string_view kHttps = u"https://";

struct Authority {
  Text host;  // lower case
  Text port;  // digits, empty for the default
  std::u16string_view rest;  // from the first "/", "?" or "#" on
};

// The host and port after "https://"; none when the address is not https or
// its authority holds anything but a plain host and port.
std::optional<Authority> HttpsAuthority(std::u16string_view url) {
  if (url.size() < kHttps.size()) return std::nullopt;
  for (std::size_t i = 0; i < kHttps.size(); ++i)
    if (LowerAscii(url[i]) != kHttps[i]) return std::nullopt;
  url.remove_prefix(kHttps.size());
  const auto end = url.find_first_of(u"/?#");
  const std::u16string_view authority = url.substr(0, end);
  Authority a;
  a.rest = end == std::u16string_view::npos ? std::u16string_view() : url.substr(end);
  const auto colon = authority.find(u':');
  const std::u16string_view host = authority.substr(0, colon);
  if (host.empty() || host.front() == u'.' || host.back() == u'.' || host.find(u"..") != std::u16string_view::npos)
    return std::nullopt;
  for (const char16_t c : host) {
    if (!IsHostCharacter(c)) return std::nullopt;
    a.host.push_back(LowerAscii(c));
  }
  if (colon != std::u16string_view::npos) {
    const std::u16string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return std::nullopt;
    long number = 0;
    for (const char16_t c : port) {
      if (c < u'0' || c > u'9') return std::nullopt;
      number = number * 10 + (c - u'0');
    }
    if (number == 0 || number > 65535) return std::nullopt;
    if (port != u"443") a.port = Text(port);
  }
  return a;
}

bool SameTextAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = LowerAscii(c);
  return c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
}

// The path a file URL names, in one form whatever form the browser reports
// it in: after "file:" and its slashes, escapes decoded (a user name in
// Chinese comes back as %XX of its UTF-8), every "\" a "/". None for a URL
// that is not a file URL.
std::optional<Text> FileUrlPath(std::u16string_view url) {
  constexpr std::u16string_view kFile = u"file:";
  if (url.size() < kFile.size() || !SameTextAsciiCase(url.substr(0, kFile.size()), kFile)) return std::nullopt;
  url.remove_prefix(kFile.size());
  while (!url.empty() && (url.front() == u'/' || url.front() == u'\\')) url.remove_prefix(1);
  std::string utf8;
  std::size_t plain = 0;  // where the text since the last escape begins
  for (std::size_t i = 0; i + 2 < url.size(); ++i) {
    if (url[i] != u'%' || HexDigit(url[i + 1]) < 0 || HexDigit(url[i + 2]) < 0) continue;
    utf8 += TextToUtf8(url.substr(plain, i - plain));
    utf8.push_back(static_cast<char>(HexDigit(url[i + 1]) * 16 + HexDigit(url[i + 2])));
    plain = i + 3;
    i += 2;
  }
  utf8 += TextToUtf8(url.substr(plain));
  Text path = Utf8ToText(utf8);
  for (auto& c : path)
    if (c == u'\\') c = u'/';
  return path;
}

}  // namespace

bool IsAllowedSiteAddress(const Text& baseAddress) {
  const Text address = TrimText(baseAddress);
  const auto authority = HttpsAuthority(address);
  if (!authority) return false;
  // A path of printable ASCII only: the promotional path and version follow it.
  for (const char16_t c : authority->rest)
    if (c <= u' ' || c >= 0x7F || c == u'\\' || c == u'?' || c == u'#' || c == u'@' || c == u'%') return false;
  return true;
}

std::optional<Text> HttpsOrigin(const Text& url) {
  const auto authority = HttpsAuthority(url);
  if (!authority) return std::nullopt;
  return Text(kHttps) + authority->host + (authority->port.empty() ? Text() : u":" + authority->port);
}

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
      baseAddress_(TrimText(baseAddress)),
      owner_(owner),
      setCheckTimer_(std::move(setCheckTimer)) {
  if (IsAllowedSiteAddress(baseAddress_)) siteOrigin_ = HttpsOrigin(baseAddress_);
}

void WebPanel::Start() {
  // Without a configured site, or with one the strip may not load, there is
  // nothing to load: show our own page.
  if (!siteOrigin_) {
    FallBack();
    return;
  }
  browser_.Navigate(PromoAddress(baseAddress_));
}

bool WebPanel::MayNavigate(const Text& url) const {
  if (const auto path = FileUrlPath(url))
    return SameTextAsciiCase(*path, *FileUrlPath(FileUrl(appData_ + kFallbackFileName)));
  if (!siteOrigin_) return false;
  const auto origin = HttpsOrigin(url);
  return origin && *origin == *siteOrigin_;
}

void WebPanel::WebPanelNavigateComplete(const Text& url) {
  if (!MayNavigate(url)) FallBack();
}

void WebPanel::WebPanelDocumentComplete() {
  browser_.StyleBody();
  if (!builtInPageInUse_) setCheckTimer_(true);
}

void WebPanel::CheckWebPanelPage() {
  setCheckTimer_(false);
  DelayWithMessages(p_, 2000);
  const auto body = browser_.BodyOuterHtml();
  if (body && ContainsText(*body, kExpectedPageMark)) return;
  FallBack();
}

void WebPanel::ShowWebPanelMainText() {
  const auto first = browser_.ElementInnerHtml(u"Div_Main");
  if (!first) {
    p_.notices.MessageBox(owner_, u"页面中没有 Div_Main 元素。", kApplicationTitle, win::MB_OK | win::MB_ICONERROR);
    return;
  }
  p_.notices.MessageBox(owner_, *first, kApplicationTitle, win::MB_OK);
  if (!browser_.ElementInnerHtml(u"Div_Main")) FallBack();
}

void WebPanel::FallBack() {
  builtInPageInUse_ = true;
  const Text path = appData_ + kFallbackFileName;
  if (!p_.files.WriteFileAtomic(path, BuiltInPage())) {
    p_.notices.MessageBox(owner_, u"无法写入文件 " + path, kApplicationTitle, win::MB_OK | win::MB_ICONERROR);
    return;
  }
  browser_.Navigate(FileUrl(path));
}

}  // namespace quorvel
