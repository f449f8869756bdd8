// The user's receive rules: which offers they decline, judged on what the
// client shows before any click; what a declined offer leaves behind (one row
// given up with its reason, no click, no reply, no second try) from the offer
// search through the save stage.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FakeSaveClient.h"
#include "core/discovery/OfferLocator.h"
#include "core/rules/OfferJudge.h"
#include "core/watching/ReplyText.h"
#include "discovery_fixture.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using test::BrowsePlan;
using test::DialogPlan;
using test::PointOf;
using test::SaveAsPlan;

ReceiveRules Rules(ChatRuleMode mode, std::vector<Text> chats, std::vector<Text> types, bool folders = true) {
  ReceiveRules r;
  r.chatMode = mode;
  r.chats = std::move(chats);
  r.refusedTypes = std::move(types);
  r.folders = folders;
  return r;
}

TEST(OfferJudge, TypesAreTypedAnyWayAndJudgedOnTheNameMadeSafe) {
  EXPECT_EQ(RefusedTypeEntry(u" EXE "), u".exe");
  EXPECT_EQ(RefusedTypeEntry(u"*.Scr"), u".scr");
  EXPECT_EQ(RefusedTypeEntry(u".bat"), u".bat");
  EXPECT_EQ(RefusedTypeEntry(u"  "), u"");
  const ReceiveRules r = Rules(ChatRuleMode::Every, {}, {u"EXE", u" .lnk", u""});
  for (const Text& name : {Text(u"report.pdf.exe"), Text(u"a\u202Efdp.exe"), Text(u"x.EXE."), Text(u"x.exe  ")})
    EXPECT_EQ(RefusedTypeOf(r, name), u".exe") << testing::Utf8(name);
  EXPECT_EQ(RefusedTypeOf(r, u"go.lnk"), u".lnk") << "beneath the .download the save adds";
  // The name exe has no dot, a.exe.txt ends in another type, .xexe merely ends in the same
  // letters, and .exe has nothing before its dot, so none of them is of the refused type.
  for (const Text& name : {Text(u"exe"), Text(u"a.exe.txt"), Text(u"b.xexe"), Text(u".exe")})
    EXPECT_EQ(RefusedTypeOf(r, name), u"") << testing::Utf8(name);
}

TEST(OfferJudge, ChatsCompareAsTheLogsNick) {
  // Entries are compared without their outer blanks, and a group title such as 张三等3人会话 matches as
  // 张三. Listing 张三 therefore lets in both the private chat and such a group.
  const ReceiveRules only = Rules(ChatRuleMode::OnlyListed, {u" 张三 ", u"某群"}, {});
  EXPECT_TRUE(ChatAccepted(only, u"张三"));
  EXPECT_TRUE(ChatAccepted(only, u"张三等3人会话"));
  EXPECT_TRUE(ChatAccepted(only, u"某群"));
  EXPECT_FALSE(ChatAccepted(only, u"李四"));
  const ReceiveRules except = Rules(ChatRuleMode::EveryExceptListed, {u"某群"}, {});
  EXPECT_FALSE(ChatAccepted(except, u"某群"));
  EXPECT_TRUE(ChatAccepted(except, u"张三"));
}

// One chat of the scripted client with the offer search and the save stage
// over it, and one log for both.
class RulesLog : public testing::FakeOfferLog, public ITargetLog {
 public:
  void SetTarget(std::int32_t, const Text&, const Text&) override {}
  void MarkReceived(std::int32_t id) override {
    std::lock_guard lock(mutex_);
    received.insert(id);
  }
  // Passes on to FakeOfferLog so that a failure the save stage records stands in the failures list
  // the tests compare whole.
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) override {
    FakeOfferLog::RecordFailure(id, tries, givenUp, reason);
  }
  std::set<std::int32_t> Received() {
    std::lock_guard lock(mutex_);
    return received;
  }

 private:
  std::mutex mutex_;
  std::set<std::int32_t> received;
};

struct OfferShown {
  Text name;
  bool folder = false;
};

// Puts the offer search and the save stage over one simulated client. s must stay declared before
// client, which is built from it, and the desk must stay where it was made, since the dialog plans
// capture this. A test builds the desk, which switches receiving on, then calls Scan and looks at
// log, Clicks and TypedLines.
struct RulesDesk {
  sim::SimPlatform s;
  test::FakeSaveClient client{s};
  std::shared_ptr<SharedState> shared = std::make_shared<SharedState>();
  std::shared_ptr<RulesLog> log = std::make_shared<RulesLog>();
  std::shared_ptr<UnsavedOfferRows> unsaved = std::make_shared<UnsavedOfferRows>();
  RoleTextCache roleTexts;
  std::shared_ptr<sim::SimAccNode> list;
  HWnd chat = 0;
  ReplySettings reply{u"开始接收文件:<文件名>", {}, {}, true, false, false};
  ReceiveRules rules;

  RulesDesk(const Text& title, const std::vector<OfferShown>& offers, ReceiveRules r) : rules(std::move(r)) {
    chat = client.AddChat(title, {100, 100, 900, 700});
    SwitchOn();
    testing::Nodes items;
    for (std::size_t i = 0; i < offers.size(); ++i) {
      const int row = static_cast<int>(i);
      // The window's corner is at 100, 100, so the button's place on the screen is PointOf(row)
      // plus 100 each way, while OnClick below is given the point within the window.
      items.push_back(testing::Item(
          offers[i].name, {testing::At(testing::Button(qq::kActionSaveAs), 100 + PointOf(row).x, 100 + PointOf(row).y)}));
      const Text name = offers[i].name;
      DialogPlan plan = offers[i].folder ? BrowsePlan() : SaveAsPlan(name);
      // The client writes what was confirmed and takes the offer off the chat.
      plan.onConfirm = [this, name, folder = offers[i].folder](const Text& target) {
        if (folder)
          s.files.AddFile(target + name + u"\\1.jpg", "data");
        else
          s.files.AddFile(target, "data");
        // The list is read through this when the dialog is confirmed, for it is set after the
        // plans are made. Offers are removed by name, so a desk needs distinct names, or one save
        // would take two offers off the chat.
        auto& all = list->children;
        std::erase_if(all, [&name](const auto& item) { return item->name == name; });
      };
      client.OnClick(chat, PointOf(row), plan);
    }
    list = testing::Pane(u"list", items);
    s.accessibility.SetTree(chat, list);
    // The client's save-all: every offer it shows goes into the folder.
    DialogPlan all = BrowsePlan();
    // The save-all takes declined offers as well, since the client knows nothing of the rules; a
    // chat that shows a declined offer must therefore be saved one by one.
    all.onConfirm = [this](const Text& folder) {
      for (const auto& item : list->children) s.files.AddFile(folder + *item->name, "data");
      list->children.clear();
    };
    client.OnClick(chat, test::kBatchPoint, all);
  }
  void SwitchOn() { shared->runConfiguration.PublishRun(u"D:\\Files\\<日期>\\", u"<文件名>", reply, rules); }

  // Each scan builds its services afresh, while shared, log and unsaved are the desk's own and
  // carry over what earlier scans left. RunAll runs the search and the save threads it starts, so
  // the outcome can be read once Scan returns.
  void Scan() {
    auto save = std::make_shared<const SaveServices>(SaveServices{
        s.AsPlatform(), shared, log, [](HWnd, const std::set<Text>&) { return std::set<Text>{}; }, {},
        std::make_shared<TargetClaims>(), [this](HWnd window) { return LocateOfferControls(s, roleTexts, window); },
        [this](HWnd window) { return ListShownOffers(s, roleTexts, window); }});
    auto services = std::make_shared<OfferSearchServices>(
        OfferSearchServices{s.AsPlatform(), shared, log, std::make_shared<SaveThreadStarter>(save),
                            std::make_shared<RoleTextCache>(), nullptr, std::make_shared<WaitingSearches>(), unsaved});
    OfferSearchThread::Create(services, chat);
    s.threads.RunAll();
  }
  // The lines typed into the chat.
  std::set<Text> TypedLines() {
    std::set<Text> lines;
    Text line;
    for (const auto& e : s.desktop.Events()) {
      if (e.message.window != chat || e.message.msg != win::WM_IME_CHAR || !e.answered) continue;
      const auto c = static_cast<char16_t>(e.message.wParam);
      // Both CR and LF end a line and empty lines are skipped, so a, CR, LF, b gives the two lines
      // a and b.
      if (c == u'\r' || c == u'\n') {
        if (!line.empty()) lines.insert(std::exchange(line, {}));
      } else {
        line.push_back(c);
      }
    }
    if (!line.empty()) lines.insert(line);
    return lines;
  }
  // The points clicked in the chat, in order: offers and the batch corner.
  std::vector<std::intptr_t> Clicks() { return client.ClicksAt(chat); }
};

TEST(ReceiveRules, ADeclinedOfferIsNeverClickedEndsOnceWithItsReasonAndIsNotTriedAgain) {
  const Text exe = u"按规则不接收：类型 .exe";
  struct Case {
    const char* label;
    Text title;
    ReceiveRules rules;
    std::vector<OfferShown> offers;
    std::map<Text, Text> declined;  // by offered name: the reason its row shows
  };
  // An offer missing from declined is expected to be received and announced. In the last case the
  // client shows seven offers, as many as the default rules save in one batch; since setup.exe is
  // among them, the six others must be clicked singly, at rows 0, 1, 3, 4, 5 and 6.
  const std::vector<Case> cases = {
      {"private chat not listed", u"李四", Rules(ChatRuleMode::OnlyListed, {u"张三"}, {}), {{u"a.txt"}},
       {{u"a.txt", u"按规则不接收：聊天 李四"}}},
      {"group title listed", u"张三等3人会话", Rules(ChatRuleMode::OnlyListed, {u"张三"}, {}), {{u"a.txt"}}, {}},
      {"group excepted", u"某群", Rules(ChatRuleMode::EveryExceptListed, {u"某群"}, {}), {{u"a.txt"}, {u"b.doc"}},
       {{u"a.txt", u"按规则不接收：聊天 某群"}, {u"b.doc", u"按规则不接收：聊天 某群"}}},
      {"other chat than the excepted", u"张三", Rules(ChatRuleMode::EveryExceptListed, {u"某群"}, {u"exe"}),
       {{u"a.txt"}}, {}},
      {"double extension", u"张三", Rules(ChatRuleMode::Every, {}, {u"EXE"}), {{u"a.txt"}, {u"report.pdf.exe"}},
       {{u"report.pdf.exe", exe}}},
      {"direction mark", u"张三", Rules(ChatRuleMode::Every, {}, {u".exe"}), {{u"a.txt"}, {u"a\u202Efdp.exe"}},
       {{u"a\u202Efdp.exe", exe}}},
      {"trailing dot and case", u"张三", Rules(ChatRuleMode::Every, {}, {u" exe "}), {{u"x.EXE."}, {u"a.txt"}},
       {{u"x.EXE.", exe}}},
      {"trailing blanks", u"张三", Rules(ChatRuleMode::Every, {}, {u"*.exe"}), {{u"x.exe  "}, {u"a.txt"}},
       {{u"x.exe  ", exe}}},
      {"folder refused", u"张三", Rules(ChatRuleMode::Every, {}, {}, false), {{u"a.txt"}, {u"photos", true}},
       {{u"photos", u"按规则不接收：文件夹"}}},
      {"folder accepted", u"张三", Rules(ChatRuleMode::Every, {}, {u"exe"}), {{u"photos", true}}, {}},
      {"six with one declined", u"张三", Rules(ChatRuleMode::Every, {}, {u"exe"}),
       {{u"f0.txt"}, {u"f1.txt"}, {u"setup.exe"}, {u"f3.txt"}, {u"f4.txt"}, {u"f5.txt"}}, {{u"setup.exe", exe}}},
      {"seven with one declined", u"张三", Rules(ChatRuleMode::Every, {}, {u"exe"}),
       {{u"f0.txt"}, {u"f1.txt"}, {u"setup.exe"}, {u"f3.txt"}, {u"f4.txt"}, {u"f5.txt"}, {u"f6.txt"}},
       {{u"setup.exe", exe}}},
  };
  for (const auto& c : cases) {
    RulesDesk d(c.title, c.offers, c.rules);
    d.Scan();
    const auto clicks = d.Clicks();
    // Accepted offers have gone from the list by now and declined ones are still shown. Clicks
    // counts from the desk's start, so a new click makes the two lists differ.
    d.Scan();
    EXPECT_EQ(d.Clicks(), clicks) << c.label << ": nothing clicked on the next scan";

    std::vector<std::intptr_t> expectedClicks;
    // A declined file is known by its name and gets no click; a declined folder gets one, as its
    // dialog is what tells it is a folder. For a.txt and photos both points are expected, though
    // photos is not received.
    for (std::size_t i = 0; i < c.offers.size(); ++i)
      if (!c.declined.count(c.offers[i].name) || c.offers[i].folder)
        expectedClicks.push_back(PackPoint(PointOf(static_cast<int>(i)).x, PointOf(static_cast<int>(i)).y));
    EXPECT_EQ(clicks, expectedClicks) << c.label << ": declined offers never clicked, no batch save";

    ASSERT_EQ(d.log->rows.size(), c.offers.size()) << c.label << ": one row an offer";
    const auto lines = d.TypedLines();
    for (const auto& row : d.log->rows) {
      const auto reason = c.declined.find(row.name);
      const Text typed = ReplyValue(row.name, kReplyNameMaxUnits);
      if (reason == c.declined.end()) {
        EXPECT_TRUE(d.log->Received().count(row.id)) << c.label << ": " << testing::Utf8(row.name) << " received";
        EXPECT_TRUE(lines.count(typed)) << c.label << ": " << testing::Utf8(row.name) << " announced";
      } else {
        EXPECT_FALSE(d.log->Received().count(row.id)) << c.label << ": " << testing::Utf8(row.name);
        EXPECT_FALSE(lines.count(typed)) << c.label << ": " << testing::Utf8(row.name) << " not announced";
      }
    }
    // Holds row, 0 tries, given up and reason for each declined offer. The lists are compared
    // whole, so a second record from the second scan, or a failure of an accepted offer, would
    // show.
    std::vector<testing::FakeOfferLog::Failure> expectedFailures;
    for (const auto& row : d.log->rows)
      if (auto reason = c.declined.find(row.name); reason != c.declined.end())
        expectedFailures.push_back({row.id, 0, true, reason->second});
    EXPECT_EQ(d.log->failures, expectedFailures) << c.label << ": given up once, with the reason";
  }
}

TEST(ReceiveRules, ADeclinedOfferJudgedAgainAtTheNextSwitchOnKeepsItsRow) {
  for (const bool folder : {false, true}) {
    // One set of rules refuses both .exe and folders, so each turn of the loop has a single offer
    // that is declined.
    RulesDesk d(u"张三", {{folder ? Text(u"photos") : Text(u"setup.exe"), folder}},
                Rules(ChatRuleMode::Every, {}, {u"exe"}, false));
    // The folder is clicked in every run: only its dialog tells it.
    if (folder)
      for (int again = 0; again < 2; ++again) d.client.OnClick(d.chat, PointOf(0), BrowsePlan());
    // A folder's row is handed on by the scan after its dialog.
    for (int run = 0; run < 3; ++run) {
      if (run > 0) d.SwitchOn();
      d.Scan();
      d.Scan();
    }
    // Six scans over three runs must leave one row with three failures, one a run: the second scan
    // of a run adds no further failure, and a new switch-on judges the offer again under the same
    // ID.
    ASSERT_EQ(d.log->rows.size(), 1u) << folder;
    const std::int32_t id = d.log->rows[0].id;
    const Text reason = folder ? u"按规则不接收：文件夹" : u"按规则不接收：类型 .exe";
    EXPECT_EQ(d.log->failures,
              (std::vector<testing::FakeOfferLog::Failure>(3, testing::FakeOfferLog::Failure{id, 0, true, reason})))
        << folder;
  }
}

TEST(ReceiveRules, WithTheDefaultRulesSevenOffersStillGoAsOneBatch) {
  RulesDesk d(u"张三", {{u"f0.txt"}, {u"f1.txt"}, {u"f2.txt"}, {u"f3.txt"}, {u"f4.txt"}, {u"f5.txt"}, {u"f6.txt"}},
              ReceiveRules{});
  d.Scan();
  // One click at the batch corner and none at an offer's own point, unlike the case above with one
  // declined among seven.
  EXPECT_EQ(d.Clicks(), std::vector<std::intptr_t>{PackPoint(test::kBatchPoint.x, test::kBatchPoint.y)});
  EXPECT_TRUE(d.log->failures.empty());
}

}  // namespace
}  // namespace quorvel
