// The promotional strip: its fallback to the built-in page, and what it may
// load at all.
#include <gtest/gtest.h>

#include "core/unattended/WebPanel.h"
#include "form_fixture.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

// Draws nothing: it records the addresses and style calls it gets and answers reads from fields
// the test sets, so a test decides what the page holds at the moment the panel asks.
class FakeBrowser : public IWebBrowserView {
 public:
  void Navigate(const Text& url) override { navigated.push_back(url); }
  std::optional<Text> BodyOuterHtml() override { return body; }
  // Each call uses up one read, whatever the name. With innerReads at 1 the first call sees 1,
  // succeeds and leaves 0, and the second sees 0 and gives nothing.
  std::optional<Text> ElementInnerHtml(const Text& name) override {
    if (innerReads-- <= 0) return std::nullopt;
    return name == u"Div_Main" ? inner : std::nullopt;
  }
  void StyleBody() override { ++styled; }

  std::vector<Text> navigated;
  // Left unset, it stands for a page whose body cannot be read at all, which is a different case
  // from a readable body with the wrong content.
  std::optional<Text> body;
  std::optional<Text> inner;
  int innerReads = 100;
  int styled = 0;
};

const Text kAppData = u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\";

// The panel is built from the platform, the browser and a callback that writes to timer, so those
// three are declared before it and outlive it. The callback captures this, so a Panel has to stay
// where it was built.
struct Panel {
  SimPlatform s;
  FakeBrowser browser;
  // One entry per call of the panel's timer callback, true for on and false for off, so a
  // comparison checks both the order and the number of switches.
  std::vector<bool> timer;
  WebPanel panel;
  explicit Panel(Text base)
      : panel(s, browser, kAppData, std::move(base), 0x10, [this](bool on) { timer.push_back(on); }) {
    s.files.AddDirectory(kAppData);
  }
};

TEST(WebPanel, WithoutASiteShowsTheBuiltInPageAtOnce) {
  Panel t(u"");
  t.panel.Start();
  EXPECT_EQ(t.browser.navigated,
            (std::vector<Text>{u"file:///C:/Users/me/AppData/Roaming/Orvane/OvLog.dat"}));
  const auto page = t.s.files.ReadFile(kAppData + u"OvLog.dat");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("WebMain"), std::string::npos);
  EXPECT_NE(page->find("</html>\r\n"), std::string::npos);
  EXPECT_TRUE(t.panel.BuiltInPageInUse());
  // A completed load is what arms the check in the tests with a site. Here the page shown is
  // already the built-in one, so the timer callback must not be called at all.
  t.panel.WebPanelDocumentComplete();
  EXPECT_TRUE(t.timer.empty());  // never checks again
}

TEST(WebPanel, KeepsTheSitePageWhenItIsTheExpectedOne) {
  Panel t(u"https://example.test");
  t.panel.Start();
  EXPECT_EQ(t.browser.navigated, (std::vector<Text>{u"https://example.test/static/Quorvel/index.htm?v=15.07.23"}));
  t.panel.WebPanelDocumentComplete();
  EXPECT_EQ(t.timer, (std::vector<bool>{true}));
  EXPECT_EQ(t.browser.styled, 1);
  // The body is set only now because the check reads it, not the load. This one mentions WebMain
  // and is kept, while the 404 body in the next test is not.
  t.browser.body = u"<body onload=\"WebMain()\">hi</body>";
  t.panel.CheckWebPanelPage();
  EXPECT_EQ(t.timer, (std::vector<bool>{true, false}));
  // The two seconds pass on the simulated clock, so the test itself does not wait for them.
  EXPECT_EQ(t.s.clock.ElapsedMs(), 2000u);
  EXPECT_EQ(t.browser.navigated.size(), 1u);
  EXPECT_FALSE(t.panel.BuiltInPageInUse());
}

TEST(WebPanel, FallsBackOnceWhenTheSitePageIsWrongOrMissing) {
  for (const std::optional<Text>& body : {std::optional<Text>{u"<body>404</body>"}, std::optional<Text>{}}) {
    Panel t(u"https://example.test");
    t.panel.Start();
    t.panel.WebPanelDocumentComplete();
    t.browser.body = body;
    t.panel.CheckWebPanelPage();
    EXPECT_EQ(t.browser.navigated.back(), u"file:///C:/Users/me/AppData/Roaming/Orvane/OvLog.dat");
    // This second completion belongs to the built-in page. The timer list must not grow, or the
    // fallback would be checked again and could repeat itself.
    t.panel.WebPanelDocumentComplete();
    EXPECT_EQ(t.timer, (std::vector<bool>{true, false}));
  }
}

TEST(WebPanel, LabelClickWithoutDivMainShowsAnErrorAndChangesNothing) {
  Panel t(u"https://example.test");
  t.panel.Start();
  // The fake's inner text is still unset, so the very first read of Div_Main fails. That costs an
  // error notice but not the site page, unlike a failure of the second read.
  t.panel.ShowWebPanelMainText();
  ASSERT_EQ(t.s.notices.Shown().size(), 1u);
  // Masked, so that other flags, such as the choice of buttons, do not affect the result.
  EXPECT_EQ(t.s.notices.Shown()[0].flags & win::MB_ICONERROR, win::MB_ICONERROR);
  EXPECT_EQ(t.browser.navigated.size(), 1u);
  EXPECT_FALSE(t.panel.BuiltInPageInUse());
}

TEST(WebPanel, LabelClickShowsDivMainAndFallsBackWhenTheSecondReadFails) {
  Panel t(u"https://example.test");
  t.panel.Start();
  t.browser.inner = u"<b>hello</b>";
  // The first read supplies the text of the notice, and the second one fails and sends the panel
  // to its built-in page.
  t.browser.innerReads = 1;
  t.panel.ShowWebPanelMainText();
  ASSERT_EQ(t.s.notices.Shown().size(), 1u);
  EXPECT_EQ(t.s.notices.Shown()[0].text, u"<b>hello</b>");
  EXPECT_EQ(t.s.notices.Shown()[0].caption, u"Orvane软件");
  EXPECT_TRUE(t.panel.BuiltInPageInUse());
}

// A site over plain http, or an address that is not a plain https one, is
// never loaded: the built-in page shows at once, as without a site.
TEST(WebPanel, OnlyAnHttpsSiteIsLoaded) {
  // The accepted addresses show that the scheme's letter case, a port, a path and surrounding
  // spaces do no harm. The refused ones cover other schemes, a user part before @, a query, an
  // inner space, a direction control character, an empty host or label, a port above 65535 and a
  // non-ASCII host.
  struct Case {
    Text base;
    bool loaded;
  } cases[] = {
      {u"https://ad.example.test", true},
      {u"HTTPS://Ad.Example.test:8443/promo", true},
      {u" https://ad.example.test ", true},
      {u"http://ad.example.test", false},
      {u"ftp://ad.example.test", false},
      {u"file:///C:/ad/index.htm", false},
      {u"javascript:alert(1)", false},
      {u"//ad.example.test", false},
      {u"https://user@evil.test", false},
      {u"https://ad.example.test@evil.test", false},
      {u"https://ad.example.test\\@evil.test", false},
      {u"https://ad.example.test/x?y=", false},
      {u"https://ad.example.test/a b", false},
      {u"https://ad.example.test/\u202Epromo", false},
      {u"https://", false},
      {u"https://:443", false},
      {u"https://ad..test", false},
      {u"https://ad.example.test:99999", false},
      {u"https://\u0430d.example.test", false},  // a Cyrillic letter in the host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.base));
    Panel t(c.base);
    t.panel.Start();
    ASSERT_EQ(t.browser.navigated.size(), 1u);
    EXPECT_EQ(t.browser.navigated[0] != u"file:///C:/Users/me/AppData/Roaming/Orvane/OvLog.dat", c.loaded);
    EXPECT_EQ(t.panel.BuiltInPageInUse(), !c.loaded);
  }
}

// Every navigation of the strip or of a frame in it is asked about first:
// the built-in page and the site's own origin only.
TEST(WebPanel, NavigatesOnlyWithinTheSitesOriginOrToItsOwnPage) {
  // Both columns ask about the same address, once with a site configured and once without. The
  // built-in page is recognised in other spellings too: %6D is an escaped m, so %6De reads as me.
  // Port 443 is the https default and so the same origin, while 444 is another one.
  struct Case {
    Text url;
    bool withSite, withoutSite;
  } cases[] = {
      {u"file:///C:/Users/me/AppData/Roaming/Orvane/OvLog.dat", true, true},
      {u"FILE:///c:/users/me/appdata/roaming/orvane/ovlog.dat", true, true},
      {u"file://C:\\Users\\me\\AppData\\Roaming\\Orvane\\OvLog.dat", true, true},
      {u"file:///C:/Users/%6De/AppData/Roaming/Orvane/OvLog.dat", true, true},
      {u"file:///C:/Users/me/AppData/Roaming/Orvane/other.htm", false, false},
      {u"file:///C:/Windows/System32/calc.exe", false, false},
      {u"https://ad.example.test/static/Quorvel/index.htm?v=15.07.23", true, false},
      {u"https://AD.example.test/other/page.htm#top", true, false},
      {u"https://ad.example.test:443/", true, false},
      {u"https://ad.example.test:444/", false, false},
      {u"http://ad.example.test/", false, false},
      {u"https://evil.test/", false, false},
      {u"https://ad.example.test.evil.test/", false, false},
      {u"https://ad.example.test@evil.test/", false, false},
      {u"about:blank", false, false},
      {u"javascript:alert(1)", false, false},
      {u"res://ieframe.dll/navcancl.htm", false, false},
      {u"\\\\server\\share\\x.htm", false, false},
      {u"", false, false},
  };
  // Neither panel is started, so the answers have to come from the configured address alone and
  // not from a page already loaded.
  Panel site(u"https://ad.example.test/");
  Panel none(u"");
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.url));
    EXPECT_EQ(site.panel.MayNavigate(c.url), c.withSite);
    EXPECT_EQ(none.panel.MayNavigate(c.url), c.withoutSite);
  }
}

// A redirect can take the strip elsewhere without asking: where a page ends
// up is checked again, and anywhere else gives way to the built-in page.
TEST(WebPanel, APageThatEndsUpElsewhereGivesWayToTheBuiltInPage) {
  Panel t(u"https://ad.example.test");
  t.panel.Start();
  // This is the address Start itself loaded, so its arrival must not cause a second navigation.
  t.panel.WebPanelNavigateComplete(u"https://ad.example.test/static/Quorvel/index.htm?v=15.07.23");
  EXPECT_EQ(t.browser.navigated.size(), 1u);
  EXPECT_FALSE(t.panel.BuiltInPageInUse());
  t.panel.WebPanelNavigateComplete(u"https://evil.test/landing");
  EXPECT_EQ(t.browser.navigated.back(), u"file:///C:/Users/me/AppData/Roaming/Orvane/OvLog.dat");
  EXPECT_TRUE(t.panel.BuiltInPageInUse());
}

// The site comes from the settings file; without it the built-in page shows,
// and saving the settings never drops or invents it.
TEST(WebPanel, TheSiteIsASettingThatSavingKeeps) {
  struct Case {
    const char* what;
    const char* settings;
    Text address;
    // Null means that the key must not appear in the file at all after the form closes.
    const char* afterSave;
  } cases[] = {
      {"none set", "[SETTING]\r\nckEnd=1\r\n", u"", nullptr},
      {"set", "[SETTING]\r\nWebBaseAddress= https://ad.example.test \r\n", u"https://ad.example.test",
       "WebBaseAddress=https://ad.example.test\r\n"},
      // Kept as the user wrote it, though the strip never loads it.
      {"set to plain http", "[SETTING]\r\nWebBaseAddress=http://ad.example.test\r\n", u"http://ad.example.test",
       "WebBaseAddress=http://ad.example.test\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPlatform s;
    test::PrepareMachine(s);
    s.files.AddFile(test::kSettingsPath, c.settings);
    test::FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    EXPECT_EQ(run.Model().WebBaseAddress(), c.address);
    ASSERT_TRUE(run.CloseAnsweringNo());
    const std::string saved = test::FileBytes(s, test::kSettingsPath);
    // In the "set" case the file began with a space after the equals sign, so finding the text
    // without it shows that the file was really written anew and not just left alone.
    if (c.afterSave) {
      EXPECT_NE(saved.find(c.afterSave), std::string::npos) << saved;
    } else {
      // Searching for the bare key also catches an entry written with an empty value.
      EXPECT_EQ(saved.find("WebBaseAddress"), std::string::npos) << saved;
    }
  }
}

}  // namespace
}  // namespace quorvel
