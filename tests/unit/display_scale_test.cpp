// Displays at any scale, several monitors and a client of any awareness of the
// scale: every measure of a chat and every click posted to it in the chat's
// own coordinates. The fake client lays out its window in its own pixels,
// places its accessible objects in its own space and reads every posted
// point there, as a real one does (SimDisplayScale.h); the system stretches
// it to the monitor's scale when it is not aware of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/discovery/OfferLocator.h"
#include "core/discovery/PopupSearch.h"
#include "core/discovery/WindowScanner.h"
#include "core/form/ReceivingStatus.h"
#include "core/saving/BatchCornerClick.h"
#include "core/saving/MinimisedChat.h"
#include "discovery_fixture.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"

namespace quorvel {
namespace {

using namespace quorvel::testing;

constexpr Rect kPrimary{0, 0, 3840, 2160};
constexpr Rect kLeft{-3840, 0, 0, 2160};

// A control of the client's layout, in its own pixels from the window's corner.
struct LayoutControl {
  Text name;
  std::int32_t x, y, width, height;
};
const std::vector<LayoutControl> kOfferButtons = {
    {u"a.txt", 500, 100, 60, 20}, {u"b.jpg", 500, 160, 60, 20}, {u"c.pdf", 500, 220, 60, 20}};
constexpr std::int32_t kChatWidth = 800, kChatHeight = 600;

struct ScaleCase {
  DpiAwareness awareness;
  int percent;
  enum class Place { Primary, LeftMonitor, AcrossBoth } place;

  std::string Label() const {
    std::ostringstream out;
    out << (awareness == DpiAwareness::Unaware ? "unaware" : awareness == DpiAwareness::SystemAware ? "system" : "per-monitor")
        << " " << percent << "% "
        << (place == Place::Primary ? "primary" : place == Place::LeftMonitor ? "left monitor" : "across two monitors");
    return out.str();
  }
};

// One client on two monitors: the case's scale where its windows stand, 100 %
// on the other; the system DPI is the primary's.
struct ScaledDesk : ScanDesk {
  ScaleCase c;
  std::mutex hitsMutex;
  std::vector<Text> hits;         // what each posted click landed on, in the client's own reading
  std::vector<Point> layoutHits;  // each click, in the client's own client coordinates

  explicit ScaledDesk(ScaleCase scale) : c(scale) {
    const int dpi = c.percent * 96 / 100;
    const bool onPrimary = c.place == ScaleCase::Place::Primary;
    sim.desktop.SetMonitors({{kPrimary, onPrimary ? dpi : 96}, {kLeft, onPrimary ? 96 : dpi}});
    sim.desktop.SetDpi(onPrimary ? dpi : 96);
  }
  int MonitorDpi() const { return c.percent * 96 / 100; }
  // Where a window of that size in the client's own pixels stands, in
  // physical pixels: stretched by the system from its own space's DPI to
  // the monitor's.
  Rect PhysicalRect(std::int32_t ownLeft, std::int32_t ownTop, std::int32_t width, std::int32_t height) const {
    const int ownDpi = c.awareness == DpiAwareness::Unaware       ? 96
                       : c.awareness == DpiAwareness::SystemAware ? (c.place == ScaleCase::Place::Primary ? MonitorDpi() : 96)
                                                                  : MonitorDpi();
    const auto physical = [&](std::int32_t own) { return (own * MonitorDpi() + ownDpi / 2) / ownDpi; };
    const Rect& monitor = c.place == ScaleCase::Place::Primary ? kPrimary : kLeft;
    std::int32_t left = monitor.left + physical(ownLeft);
    // Three quarters on the scaled left monitor, the rest on the primary.
    if (c.place == ScaleCase::Place::AcrossBoth) left = -physical(width) * 3 / 4;
    const std::int32_t top = monitor.top + physical(ownTop);
    return {left, top, left + physical(width), top + physical(height)};
  }
  // A window of the client whose tree holds these controls, each placed by
  // the client in its own space, and which reads each posted click there.
  HWnd AddClientWindow(const Rect& physical, const std::vector<LayoutControl>& controls,
                       const std::function<Node(const std::vector<Node>&)>& tree) {
    sim::SimWindowSpec spec;
    spec.className = u"TXGuiFoundation";
    spec.title = u"张三";
    spec.rect = physical;
    spec.processId = kClientPid;
    spec.awareness = c.awareness;
    const HWnd window = sim.desktop.CreateWindow(spec);
    const Rect own = sim.desktop.OwnRect(window);
    std::vector<Node> nodes;
    for (const auto& control : controls) {
      Node n = Button(qq::kActionSaveAs);
      const std::int32_t left = own.left + control.x, top = own.top + control.y;
      n->location = {left, top, left + control.width, top + control.height};
      nodes.push_back(n);
    }
    sim.accessibility.SetTree(window, tree(nodes));
    sim.desktop.SetHandler(window, [this, controls](const sim::SimMessage& m) -> std::intptr_t {
      if (m.msg != win::WM_LBUTTONUP) return 0;
      // Client coordinates of the window's own space, as a posted message
      // carries them.
      const auto x = static_cast<std::int16_t>(m.lParam & 0xFFFF);
      const auto y = static_cast<std::int16_t>((m.lParam >> 16) & 0xFFFF);
      Text hit = u"(nothing)";
      for (const auto& control : controls)
        if (x >= control.x && x < control.x + control.width && y >= control.y && y < control.y + control.height)
          hit = control.name;
      std::lock_guard lock(hitsMutex);
      hits.push_back(hit);
      layoutHits.push_back({x, y});
      return 0;
    });
    return window;
  }
  HWnd AddChat() {
    return AddClientWindow(PhysicalRect(100, 50, kChatWidth, kChatHeight), kOfferButtons, [](const std::vector<Node>& b) {
      std::vector<Node> items;
      for (std::size_t i = 0; i < b.size(); ++i)
        items.push_back(Item(kOfferButtons[i].name, {Pane(u"p", {StaticText(kOfferButtons[i].name), b[i]})}));
      return Pane(u"root", items);
    });
  }
  HWnd AddPopup() {
    return AddClientWindow(PhysicalRect(1000, 100, qq::kPopupWidth, qq::kPopupHeight), {{u"popup", 30, 70, 60, 20}},
                           [](const std::vector<Node>& b) { return Pane(u"root", {Pane(u"bar", {b[0]})}); });
  }
  std::vector<Text> TakeHits() {
    std::lock_guard lock(hitsMutex);
    layoutHits.clear();
    return std::exchange(hits, {});
  }
  // Posts each located control's click, as the save stage does.
  std::vector<Text> ClickEach(HWnd chat, const std::vector<Point>& points) {
    TakeHits();
    for (const Point& at : points) PostMouseClick(sim, chat, at.x, at.y, true);
    return TakeHits();
  }
};

std::vector<ScaleCase> Cases() {
  std::vector<ScaleCase> cases;
  for (const auto awareness : {DpiAwareness::Unaware, DpiAwareness::SystemAware, DpiAwareness::PerMonitor}) {
    for (const int percent : {100, 125, 150, 200})
      for (const auto place : {ScaleCase::Place::Primary, ScaleCase::Place::LeftMonitor})
        cases.push_back({awareness, percent, place});
    cases.push_back({awareness, 150, ScaleCase::Place::AcrossBoth});
  }
  return cases;
}

const std::vector<Text> kOfferNames = {u"a.txt", u"b.jpg", u"c.pdf"};

TEST(DisplayScale, EveryClickLandsOnItsOwnControlAtAnyScaleMonitorAndAwareness) {
  int failedRows = 0;
  for (const ScaleCase& c : Cases()) {
    SCOPED_TRACE(c.Label());
    const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    ScaledDesk d(c);
    const HWnd chat = d.AddChat();
    d.AddPopup();

    // The scan tells the chat by its size and the popup by its own.
    const int threadsBefore = d.sim.threads.Started();
    d.scanner->ScanTick(u"5", nullptr);
    EXPECT_EQ(d.sim.threads.Started() - threadsBefore, 1) << "the popup is recognised";
    d.sim.threads.RunAll();
    EXPECT_EQ(d.TakeHits(), std::vector<Text>{u"popup"}) << "the popup's 另存为 is clicked";
    d.sim.desktop.PumpMessages();
    EXPECT_EQ(d.announced, std::vector<HWnd>{chat}) << "the chat is recognised";

    // Each offer found is clicked on its own control.
    d.sim.threads.RunAll();
    std::vector<Point> found;
    for (const Offer& offer : d.Offers()) found.push_back(offer.controlPoint);
    EXPECT_EQ(d.ClickEach(chat, found), kOfferNames) << "clicked at the points the search recorded";
    RoleTextCache roles;
    std::vector<Point> located;
    for (const auto& control : LocateOfferControls(d.sim, roles, chat)) located.push_back(control.at);
    EXPECT_EQ(d.ClickEach(chat, located), kOfferNames) << "clicked at the points located before the click";

    // The batch corner is the client's 140, 20 from its lower right corner.
    d.TakeHits();
    ClickBatchCorner(d.sim, chat);
    {
      std::lock_guard lock(d.hitsMutex);
      ASSERT_EQ(d.layoutHits.size(), 1u);
      EXPECT_LE(std::abs(d.layoutHits[0].x - (kChatWidth - qq::kBatchClickFromRight)), 1) << d.layoutHits[0].x;
      EXPECT_LE(std::abs(d.layoutHits[0].y - (kChatHeight - qq::kBatchClickFromBottom)), 1) << d.layoutHits[0].y;
    }

    // Minimised, the chat is still told by its restored size, shown for the
    // batch and clicked where its controls are once laid out again.
    d.sim.desktop.ShowWindow(chat, win::SW_MINIMIZE);
    d.announced.clear();
    d.Tick();
    EXPECT_EQ(d.announced, std::vector<HWnd>{chat}) << "the minimised chat is recognised";
    {
      MinimisedChatShown shown(d.sim, chat);
      EXPECT_TRUE(shown.Restored());
      located.clear();
      for (const auto& control : LocateOfferControls(d.sim, roles, chat)) located.push_back(control.at);
      EXPECT_EQ(d.ClickEach(chat, located), kOfferNames) << "the restored chat's clicks";
    }
    EXPECT_TRUE(d.sim.desktop.IsIconic(chat));
    d.sim.threads.RunAll();
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
      ++failedRows;
  }
  EXPECT_EQ(failedRows, 0) << "rows of " << Cases().size() << " that failed";
}

TEST(DisplayScale, AClientWithHigherRightsIsNotSearchedAndTheStatusSaysWhyUntilItRunsNormally) {
  ScaledDesk d({DpiAwareness::Unaware, 100, ScaleCase::Place::Primary});
  const HWnd chat = d.AddChat();
  d.sim.desktop.SetHigherRights(chat, true);
  ClientScan scan = d.scanner->ScanTick(u"5", nullptr);
  d.sim.desktop.PumpMessages();
  d.sim.threads.RunAll();
  EXPECT_EQ(scan.chatWindows, 0);
  EXPECT_EQ(scan.chatWindowsAboveUs, 1);
  EXPECT_TRUE(d.announced.empty());
  EXPECT_TRUE(d.Offers().empty()) << "no offer is taken, so none is tried";
  EXPECT_TRUE(d.log->rows.empty());
  // A click posted all the same is dropped by the system.
  EXPECT_FALSE(d.sim.desktop.PostMessage(chat, win::WM_LBUTTONUP, 0, PackPoint(530, 110)));
  EXPECT_TRUE(d.TakeHits().empty());

  // The client started normally again: its offers are found by themselves.
  d.sim.desktop.SetHigherRights(chat, false);
  scan = d.scanner->ScanTick(u"5", nullptr);
  d.sim.desktop.PumpMessages();
  d.sim.threads.RunAll();
  EXPECT_EQ(scan.chatWindows, 1);
  EXPECT_EQ(scan.chatWindowsAboveUs, 0);
  EXPECT_EQ(d.Offers().size(), kOfferNames.size());
}

}  // namespace
}  // namespace quorvel
