// Every offer ends once: saved to a target inside the folder, or given up with
// a reason after at most three tries; one row per offer; one odd offer never
// holds up the others.
#include <gtest/gtest.h>

#include <set>

#include "FakeSaveClient.h"
#include "core/client/ClientDialogs.h"
#include "core/discovery/OfferLocator.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/saving/SaveAutomationThread.h"
#include "discovery_fixture.h"
#include "platform/PathCase.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using test::BrowsePlan;
using test::DialogPlan;
using test::FakeTargetLog;
using test::kFolder;
using test::MakeOffer;
using test::PointOf;
using test::SaveAsPlan;
using test::SaveFixture;
using Stage = OfferTicket::Stage;

TEST(OfferLedger, AdmitsAnOfferAgainOnlyWhileNothingHasItAndItIsNotGivenUp) {
  auto ledger = std::make_shared<OfferLedger>();
  const OfferKey a{7, qq::kActionSaveAs, u"a.txt", 0};
  auto first = ledger->Admit(a);
  ASSERT_TRUE(first);
  first->SetRow(41);
  EXPECT_TRUE(ledger->BatchInFlight(7));
  EXPECT_FALSE(ledger->BatchInFlight(8));
  EXPECT_FALSE(ledger->Admit(a)) << "its batch still has it";
  EXPECT_TRUE(ledger->Admit({7, qq::kActionSaveAs, u"a.txt", 1})) << "a second offer of the name";

  EXPECT_EQ(first->Failed(OfferFailure::NoNameBox).tries, 1);
  auto second = ledger->Admit(a);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Row(), 41) << "the row of the earlier try";
  second->Saved();
  EXPECT_FALSE(ledger->Admit(a)) << "its watcher has it";
  EXPECT_EQ(second->Failed(OfferFailure::TransferFailed).tries, 2);
  const OfferTryResult last = ledger->Admit(a)->Failed(OfferFailure::DialogNotOpened);
  EXPECT_EQ(last.tries, 3);
  EXPECT_TRUE(last.givenUp);
  EXPECT_FALSE(ledger->Admit(a)) << "given up for this run";

  const OfferKey b{7, qq::kActionSaveAs, u"b.txt", 0};
  auto got = ledger->Admit(b);
  got->Saved();
  got->Received();
  auto again = ledger->Admit(b);
  ASSERT_TRUE(again) << "a control shown after a receipt is a new offer of that name";
  EXPECT_EQ(again->Row(), 0);

  auto lost = ledger->Admit({7, qq::kActionSaveAs, u"c.txt", 0});
  EXPECT_TRUE(lost->Failed(OfferFailure::NameUnusable).givenUp) << "another try cannot help";
}

TEST(OfferLedger, ABatchThatEndsWithoutTryingLeavesItsOffersUntried) {
  auto ledger = std::make_shared<OfferLedger>();
  auto t = ledger->Admit({7, qq::kActionSaveAs, u"a.txt", 0});
  t->BatchEnded();
  EXPECT_FALSE(ledger->BatchInFlight(7));
  EXPECT_EQ(t->Tries(), 0);
  EXPECT_TRUE(ledger->Admit({7, qq::kActionSaveAs, u"a.txt", 0}));
}

// A save batch whose offers carry tickets of one run's ledger.
struct LedgerSave : SaveFixture {
  std::shared_ptr<OfferLedger> ledger = std::make_shared<OfferLedger>();

  Offer Ticketed(std::int32_t id, const Text& name, Point at, int ordinal = 0) {
    Offer offer = MakeOffer(chat, id, name, at);
    offer.ticket = ledger->Admit({chat, offer.action, name, ordinal});
    return offer;
  }
};

TEST(SaveOneOffer, TheDialogDecidesWhetherTheOfferIsAFileOrAFolder) {
  struct Case {
    const char* label;
    Text offered;
    bool folderDialog;
    Text confirmed;  // what the client was told
    Text recorded;   // the row's File, where the offer arrives
  };
  const std::vector<Case> cases = {
      {"file without extension", u"README", false, Text(kFolder) + u"README", Text(kFolder) + u"README"},
      {"device name as a file", u"AUX", false, Text(kFolder) + u"_AUX", Text(kFolder) + u"_AUX"},
      {"folder with a dot", u"photos.2015", true, kFolder, Text(kFolder) + u"photos.2015"},
  };
  for (const auto& c : cases) {
    LedgerSave f;
    DialogPlan plan = c.folderDialog ? BrowsePlan() : SaveAsPlan(c.offered);
    f.client.OnClick(f.chat, PointOf(0), plan);
    f.Save({f.Ticketed(3, c.offered, PointOf(0))});
    EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{c.confirmed}) << c.label;
    ASSERT_EQ(f.rig.log->Targets().size(), 1u) << c.label;
    EXPECT_EQ(f.rig.log->Targets()[0].file, c.recorded) << c.label;
    EXPECT_FALSE(f.s.files.GetFileInfo(Text(kFolder) + c.offered + u"(1)")) << c.label << ": no stray folder";
  }
}

TEST(SaveOneOffer, AFolderOfferNeverMergesIntoAFolderOfItsName) {
  // The client creates the offered folder under its own name, whatever the
  // file-name template makes of it.
  LedgerSave f;
  f.rig.PublishReply(ReplySettings{}, u"<昵称>-<文件名>");
  f.s.files.AddFile(Text(kFolder) + u"photos\\1.jpg", "mine");
  f.client.OnClick(f.chat, PointOf(0), BrowsePlan());
  f.Save({f.Ticketed(3, u"photos", PointOf(0))});
  EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{Text(kFolder) + u"photos(1)\\"});
  EXPECT_EQ(f.rig.log->Targets().at(0).file, Text(kFolder) + u"photos(1)\\photos");
}

TEST(SaveOneOffer, AnOfferThatCannotBeGivenATargetIsGivenUpAtOnceWithItsReason) {
  struct Case {
    const char* label;
    Text offered;
    bool folderDialog;
    Text savePath;
    Text reason;
  };
  const std::vector<Case> cases = {
      {"unsafe folder name", u"..", true, u"D:\\Files\\<日期>\\", u"文件夹名不安全"},
      {"folder named by a path", u"..\\..\\x", true, u"D:\\Files\\<日期>\\", u"文件夹名不安全"},
      {"no room for a name", u"a.txt", false, u"D:\\" + Text(254, u'd') + u"\\", u"保存路径过长"},
      {"relative save folder", u"a.txt", false, u"<日期>\\", u"保存文件夹无效"},
  };
  for (const auto& c : cases) {
    LedgerSave f;
    DialogPlan plan = c.folderDialog ? BrowsePlan() : SaveAsPlan(c.offered);
    f.client.OnClick(f.chat, PointOf(0), plan);
    Offer offer = f.Ticketed(9, c.offered, PointOf(0));
    offer.targetFolder = c.savePath;
    f.Save({offer});
    EXPECT_TRUE(f.client.Confirmed().empty()) << c.label;
    EXPECT_FALSE(f.s.desktop.IsWindow(f.client.Opened().at(0))) << c.label << ": dialog closed";
    EXPECT_EQ(f.rig.log->Failures(), (std::vector<FakeTargetLog::Failure>{{9, 1, true, c.reason}})) << c.label;
    EXPECT_EQ(offer.ticket->CurrentStage(), Stage::GivenUp) << c.label;
  }
}

TEST(SaveOneOffer, AnOfferThatKeepsFailingIsTriedThreeTimesThenGivenUp) {
  LedgerSave f;
  for (int scan = 0; scan < 4; ++scan) {
    // The client shows a name of its own in the box: no box of this offer.
    f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(u"所有文件(*.*)"));
    Offer offer = MakeOffer(f.chat, 9, u"a.txt", PointOf(0));
    offer.ticket = f.ledger->Admit({f.chat, qq::kActionSaveAs, u"a.txt", 0});
    if (scan == 3) {
      EXPECT_FALSE(offer.ticket) << "not handed over again";
      break;
    }
    f.Save({offer});
  }
  const Text reason = u"对话框中没有该文件的文件名框";
  EXPECT_EQ(f.rig.log->Failures(),
            (std::vector<FakeTargetLog::Failure>{{9, 1, false, reason}, {9, 2, false, reason}, {9, 3, true, reason}}));
  EXPECT_EQ(f.client.Opened().size(), 3u);
}

TEST(SaveOneOffer, AFailedOfferNeitherStopsNorDelaysTheClicksOfTheOthers) {
  LedgerSave f;
  std::vector<Offer> batch;
  for (int i = 0; i < 5; ++i) {
    const Text name = u"f" + IntToText(i) + u".txt";
    DialogPlan plan = SaveAsPlan(i == 1 ? Text(u"所有文件(*.*)") : name);
    plan.onConfirm = SaveFixture::WritesFile(f.s);
    f.client.OnClick(f.chat, PointOf(i), plan);
    batch.push_back(f.Ticketed(10 + i, name, PointOf(i)));
  }
  f.Save(batch);
  EXPECT_EQ(f.TargetFiles(), (std::vector<Text>{Text(kFolder) + u"f0.txt", Text(kFolder) + u"f2.txt",
                                                Text(kFolder) + u"f3.txt", Text(kFolder) + u"f4.txt"}));
  EXPECT_EQ(f.rig.log->Failures().size(), 1u);
  // The client ignores clicks on a chat while a dialog of it is open: the
  // next offer is clicked only once the failed offer's dialog is gone.
  EXPECT_EQ(f.client.IgnoredClicks(), 0);
  f.s.threads.RunAll();
  EXPECT_EQ(f.rig.log->Received(), (std::vector<std::int32_t>{10, 12, 13, 14}));
}

TEST(SaveOneOffer, ADialogSlowToOpenStillTakesItsOwnOfferNotTheNext) {
  // On a busy machine the client may take seconds to show a dialog; a folder
  // dialog names no offer, so one met by the next offer's click would be
  // filled for that offer.
  LedgerSave f;
  DialogPlan slow = BrowsePlan();
  slow.openAfterMs = 4500;
  slow.onConfirm = [&f](const Text& folder) { f.s.files.AddDirectory(folder + u"photos"); };
  f.client.OnClick(f.chat, PointOf(0), slow);
  f.client.OnClick(f.chat, PointOf(1), SaveAsPlan(u"b.txt"));
  f.Save({f.Ticketed(1, u"photos", PointOf(0)), f.Ticketed(2, u"b.txt", PointOf(1))});
  EXPECT_EQ(f.client.IgnoredClicks(), 0);
  EXPECT_EQ(f.client.Confirmed(), (std::vector<Text>{kFolder, Text(kFolder) + u"b.txt"}));
  EXPECT_EQ(f.TargetFiles(), (std::vector<Text>{Text(kFolder) + u"photos", Text(kFolder) + u"b.txt"}));
  EXPECT_TRUE(f.rig.log->Failures().empty());
}

TEST(SaveAutomationThread, SixOffersWithANameTheClientWouldWriteUnsafelyOrOverAnotherAreTakenOneByOne) {
  // The client names every file of the batch road itself, into one folder:
  // two offers of one name, in any letter case, or of one temporary name
  // ("f0.txt" and "f0.doc" both arrive as "f0.tmp") would meet there.
  for (const Text& odd : {Text(u"..report.txt"), Text(u"CON.txt"), Text(u"tab\there.txt"), Text(u"f0.txt"),
                         Text(u"F0.TXT"), Text(u"f0.doc"), Text(u"f5.txt")}) {
    LedgerSave f;
    std::vector<Offer> batch;
    for (int i = 0; i < 6; ++i) {
      const Text name = i == 5 ? odd : u"f" + IntToText(i) + u".txt";
      f.client.OnClick(f.chat, PointOf(i), SaveAsPlan(name));
      batch.push_back(f.Ticketed(i + 1, name, PointOf(i)));
    }
    f.client.OnClick(f.chat, test::kBatchPoint, BrowsePlan());
    f.Save(batch);
    const bool batchRoad = odd == u"f5.txt";
    EXPECT_EQ(f.Clicks().size(), batchRoad ? 1u : 6u) << TextToUtf8(odd);
    EXPECT_EQ(f.rig.log->Targets().size(), 6u) << TextToUtf8(odd);
    std::set<Text> distinct;
    for (const auto& t : f.rig.log->Targets()) distinct.insert(FoldPathCase(TransferTempName(t.file)));
    EXPECT_EQ(distinct.size(), 6u) << TextToUtf8(odd);
  }
}

TEST(SaveAutomationThread, AnErrorInTheBatchCountsATryForEveryOfferItDidNotFinish) {
  LedgerSave f;
  f.rig.log->failSetTarget = true;
  f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(u"a.txt"));
  auto a = f.Ticketed(1, u"a.txt", PointOf(0));
  auto b = f.Ticketed(2, u"b.txt", PointOf(1));
  f.Save({a, b});
  EXPECT_EQ(a.ticket->Tries(), 1);
  EXPECT_EQ(b.ticket->Tries(), 1);
  EXPECT_FALSE(f.ledger->BatchInFlight(f.chat));
}

// A chat whose transfer list closes up when an offer is accepted, as the
// client's does: each accepted item leaves the list and the ones below it
// move up a row. The save stage looks the controls up through the window's
// accessible tree.
struct RelayoutSave : LedgerSave {
  RoleTextCache roleTexts;
  std::shared_ptr<sim::SimAccNode> list;

  RelayoutSave() {
    rig.services = std::make_shared<const SaveServices>(SaveServices{
        s.AsPlatform(), rig.shared, rig.log, [](HWnd, const std::set<Text>&) { return std::set<Text>{}; }, {},
        std::make_shared<TargetClaims>(), [this](HWnd window) { return LocateOfferControls(s, roleTexts, window); },
        [this](HWnd window) { return ListShownOffers(s, roleTexts, window); }});
  }
  // Items named so, each with its control at PointOf(row) of the 900 x 600 chat at (100, 100).
  void Show(const std::vector<Text>& names) {
    testing::Nodes items;
    for (std::size_t i = 0; i < names.size(); ++i)
      items.push_back(testing::Item(names[i], {testing::At(testing::Button(qq::kActionSaveAs), 100 + PointOf(0).x,
                                                          100 + PointOf(static_cast<int>(i)).y)}));
    list = testing::Pane(u"list", items);
    s.accessibility.SetTree(chat, list);
  }
  // The client takes the accepted item away; the ones below move up a row.
  void Accept(const Text& name) {
    auto& items = list->children;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->name != name) continue;
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        Rect& r = items[j]->children.at(0)->location;
        r.top -= 30;
        r.bottom -= 30;
      }
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
};

TEST(SaveOneOffer, ClicksEachControlWhereTheClientShowsItNow) {
  RelayoutSave f;
  const std::vector<Text> names = {u"f0.txt", u"f1.txt", u"f2.txt"};
  f.Show(names);
  // Every accepted item makes the next one move up into the first row.
  for (const auto& name : names) {
    DialogPlan plan = SaveAsPlan(name);
    plan.onConfirm = [&f, name](const Text&) { f.Accept(name); };
    f.client.OnClick(f.chat, PointOf(0), plan);
  }
  std::vector<Offer> batch;
  for (int i = 0; i < 3; ++i) batch.push_back(f.Ticketed(i + 1, names[static_cast<std::size_t>(i)], PointOf(i)));
  f.Save(batch);
  const auto first = PackPoint(PointOf(0).x, PointOf(0).y);
  EXPECT_EQ(f.Clicks(), (std::vector<std::intptr_t>{first, first, first}));
  EXPECT_EQ(f.TargetFiles(),
            (std::vector<Text>{Text(kFolder) + u"f0.txt", Text(kFolder) + u"f1.txt", Text(kFolder) + u"f2.txt"}));
  EXPECT_TRUE(f.rig.log->Failures().empty());
}

TEST(SaveOneOffer, AClickTheChatMovedAwayFromIsMadeOnceMoreWhereTheControlIsNow) {
  // A finished transfer's row leaves just as the click arrives: the rows
  // below close up, and the click lands where the control was, on nothing
  // or on the next offer's control.
  struct Case {
    const char* label;
    std::vector<Text> shown;
    bool clientMoves;
    std::vector<Point> clicks;
    std::vector<FakeTargetLog::Failure> failures;
    Text offered = u"f1.txt";
  };
  const Text notOpened = u"保存对话框没有打开";
  const std::vector<Case> cases = {
      {"onto nothing", {u"done.txt", u"f1.txt"}, true, {PointOf(1), PointOf(0)}, {}},
      {"onto the next offer", {u"done.txt", u"f1.txt", u"f2.txt"}, true, {PointOf(1), PointOf(0)}, {}},
      // A folder dialog names no offer: only where the control went tells.
      {"onto the next offer, a folder", {u"done.txt", u"f1.txt", u"photos"}, true, {PointOf(1), PointOf(0)}, {}},
      // Its dialog's box shows "1.png", which lies inside "IMG_2021.jpg".
      {"onto the next offer, whose name is part of this one's", {u"done.txt", u"IMG_2021.jpg", u"1.png"}, true,
       {PointOf(1), PointOf(0)}, {}, u"IMG_2021.jpg"},
      {"the client ignores the click, the chat stays", {u"done.txt", u"f1.txt"}, false, {PointOf(1)},
       {{1, 1, false, notOpened}}},
  };
  for (const auto& c : cases) {
    RelayoutSave f;
    f.Show(c.shown);
    if (c.clientMoves) f.client.BeforeNextClick(f.chat, [&f] { f.Accept(u"done.txt"); });
    f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(c.offered));
    if (c.shown.size() > 2)
      f.client.OnClick(f.chat, PointOf(1), c.shown[2] == u"photos" ? BrowsePlan() : SaveAsPlan(c.shown[2]));
    f.Save({f.Ticketed(1, c.offered, PointOf(1))});
    std::vector<std::intptr_t> clicks;
    for (const Point& at : c.clicks) clicks.push_back(PackPoint(at.x, at.y));
    EXPECT_EQ(f.Clicks(), clicks) << c.label;
    EXPECT_EQ(f.rig.log->Failures(), c.failures) << c.label;
    if (c.failures.empty()) {
      EXPECT_EQ(f.TargetFiles(), std::vector<Text>{Text(kFolder) + c.offered}) << c.label;
      EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{Text(kFolder) + c.offered}) << c.label << ": no other dialog";
    }
  }
}

TEST(SaveOneOffer, AControlThatIsGoneIsNotClickedAndTheReasonIsKept) {
  RelayoutSave f;
  f.Show({u"f0.txt"});
  f.list->children.clear();  // the client took the offer away (accepted by hand, say)
  f.Save({f.Ticketed(4, u"f0.txt", PointOf(0))});
  EXPECT_TRUE(f.Clicks().empty());
  EXPECT_EQ(f.rig.log->Failures(),
            (std::vector<FakeTargetLog::Failure>{{4, 1, false, u"聊天窗口中已没有该文件的接收按钮"}}));
}

TEST(SaveOneOffer, AConfirmPressedIsWatchedThoughTheDialogStaysPastTheFillLimit) {
  // On a busy machine the client may close its dialog after the fill limit
  // although it took the Enter pressed long before: the close posted then
  // comes too late, and the offer is being received. What the chat shows
  // cannot tell (it redraws late; another offer may bear the name), so a
  // pressed confirm always keeps its row's target, its claim and a watcher.
  struct Case {
    const char* label;
    bool clientTakesIt;
    std::uint64_t chatChangedAfterMs = 0;  // after the Enter
    std::vector<Text> shown = {u"a.txt"};
  };
  for (const Case& c :
       {Case{"taken, the dialog closed late", true},
        Case{"taken, the chat changed a moment after the dialog went", true,
             kDialogFillLimitMs + kDialogPollMs + kDialogPollMs / 2},
        Case{"taken, the chat redraws only seconds later", true, kDialogFillLimitMs + 3000},
        Case{"taken, another offer of the name stays in the chat", true, 0, {u"a.txt", u"a.txt"}},
        Case{"not taken, the dialog stays", false}}) {
    RelayoutSave f;
    f.Show(c.shown);
    DialogPlan plan = SaveAsPlan(u"a.txt");
    if (c.clientTakesIt) {
      plan.closeAfterEnterMs = kDialogFillLimitMs + 500;
      plan.onConfirm = [&f, c](const Text& target) {
        f.s.clock.Schedule(c.chatChangedAfterMs, [&f] { f.Accept(u"a.txt"); });
        SaveFixture::WritesFile(f.s)(target);
      };
    } else {
      plan.closeAfterEnterMs = std::nullopt;
    }
    f.client.OnClick(f.chat, PointOf(0), plan);
    Offer offer = f.Ticketed(5, u"a.txt", PointOf(0));
    f.Save({offer});
    EXPECT_FALSE(f.s.desktop.IsWindow(f.client.Opened().at(0))) << c.label;
    EXPECT_TRUE(f.rig.log->Failures().empty()) << c.label;
    EXPECT_EQ(f.rig.log->RowTargets()[5].file, Text(kFolder) + u"a.txt") << c.label;
    EXPECT_TRUE(f.rig.services->claims->IsClaimed(Text(kFolder) + u"a.txt")) << c.label;
    EXPECT_EQ(f.rig.Watched(), 1u) << c.label;
    EXPECT_EQ(offer.ticket->CurrentStage(), Stage::Watching) << c.label;
    if (!c.clientTakesIt) continue;
    f.s.threads.RunAll();
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{5}) << c.label;
    EXPECT_EQ(offer.ticket->CurrentStage(), Stage::Received) << c.label;
  }
}

TEST(SaveOneOffer, ABatchPressedIsWatchedThoughItsDialogStaysPastTheFillLimit) {
  // The folder dialog of six offers, taken by a busy client only after the
  // fill limit: every file comes, so every row must say where.
  struct Case {
    const char* label;
    bool clientTakesIt;
    std::uint64_t chatChangedAfterMs = 0;  // after the press
  };
  for (const Case& c : {Case{"taken, the dialog closed late", true},
                        Case{"taken, the chat redraws only seconds later", true, kDialogFillLimitMs + 3000},
                        Case{"not taken, the dialog stays", false}}) {
    RelayoutSave f;
    std::vector<Text> names;
    std::vector<Offer> batch;
    for (int i = 0; i < 6; ++i) {
      names.push_back(u"f" + IntToText(i) + u".txt");
      batch.push_back(f.Ticketed(i + 1, names.back(), PointOf(i)));
    }
    f.Show(names);
    DialogPlan plan = BrowsePlan();
    plan.closeAfterEnterMs = c.clientTakesIt ? std::optional<std::uint64_t>(kDialogFillLimitMs + 500) : std::nullopt;
    if (c.clientTakesIt)
      plan.onConfirm = [&f, names, c](const Text& folder) {
        f.s.clock.Schedule(c.chatChangedAfterMs, [&f, names] {
          for (const auto& name : names) f.Accept(name);
        });
        for (const auto& name : names) SaveFixture::WritesFile(f.s)(folder + name);
      };
    f.client.OnClick(f.chat, test::kBatchPoint, plan);
    f.Save(batch);
    ASSERT_EQ(f.client.Opened().size(), 1u) << c.label;
    EXPECT_FALSE(f.s.desktop.IsWindow(f.client.Opened().at(0))) << c.label;
    EXPECT_TRUE(f.rig.log->Failures().empty()) << c.label;
    EXPECT_EQ(f.rig.log->RowTargets().size(), 6u) << c.label;
    EXPECT_EQ(f.rig.Watched(), 6u) << c.label;
    if (!c.clientTakesIt) continue;
    f.s.threads.RunAll();
    EXPECT_EQ(f.rig.log->Received(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6})) << c.label;
  }
}

// The search and the ledger: rows, batches in flight, offers given up.
using testing::Button;
using testing::ClientDesk;
using testing::Item;
using testing::Pane;

TEST(OfferSearchThread, HandsNothingOverWhileTheWindowsBatchIsStillInFlight) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(u"另存为")})}));
  std::vector<std::function<void()>> unfinished;
  d.saver->finish = [&](std::function<void()> done) { unfinished.push_back(std::move(done)); };
  d.Search(chat);
  d.Search(chat);
  EXPECT_EQ(d.saver->Batches().size(), 1u);
  EXPECT_EQ(d.log->rows.size(), 1u);
  unfinished.at(0)();  // the batch ends untried
  d.Search(chat);
  EXPECT_EQ(d.saver->Batches().size(), 2u);
  EXPECT_EQ(d.log->rows.size(), 1u);
}

TEST(OfferSearchThread, GoesPastAGivenUpOfferToTheOffersBesideIt) {
  ClientDesk d;
  // Side by side at one level a level ends at its first offer; a given-up
  // offer must not keep the next one hidden for the rest of the run.
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"..", {}), Button(u"另存为"), Item(u"b.txt", {}),
                                                       Button(u"另存为")}));
  d.Search(chat);
  ASSERT_EQ(d.Offers().size(), 1u);
  EXPECT_EQ(d.Offers()[0].offeredName, u"..");
  d.Offers()[0].ticket->Failed(OfferFailure::NameUnusable);
  d.Search(chat);
  ASSERT_EQ(d.Offers().size(), 2u);
  EXPECT_EQ(d.Offers()[1].offeredName, u"b.txt");
  EXPECT_EQ(d.log->rows.size(), 2u);
}

TEST(OfferSearchThread, TwoOffersOfOneNameInOneChatStayTwo) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(u"另存为")}),
                                                       Item(u"a.txt", {Button(u"另存为")})}));
  d.Search(chat);
  ASSERT_EQ(d.Offers().size(), 2u);
  EXPECT_NE(d.Offers()[0].id, d.Offers()[1].id);
  EXPECT_NE(d.Offers()[0].ticket, d.Offers()[1].ticket);
}

TEST(OfferSearchThread, AChatThatStopsAnsweringIsNotAskedAndHoldsUpNoOther) {
  ClientDesk d;
  const HWnd hung = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(u"另存为")})}));
  const HWnd healthy = d.AddChat(u"李四", Pane(u"root", {Item(u"b.txt", {Button(u"另存为")})}));
  d.sim.desktop.SetAnswering(hung, false);
  d.Search(hung);
  EXPECT_TRUE(d.Offers().empty());
  EXPECT_EQ(d.sim.accessibility.Calls().Total(), 0) << "its tree is never asked for";
  d.Search(healthy);
  ASSERT_EQ(d.Offers().size(), 1u);
  EXPECT_EQ(d.Offers()[0].offeredName, u"b.txt");
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(OfferLedger, AGivenUpOfferIsTriedAgainAfterTenMinutesThenAnHourThenEverySixHours) {
  std::uint32_t now = 0xFFFF0000u;  // the rounds hold across the tick count's wrap
  auto ledger = std::make_shared<OfferLedger>([&now] { return now; });
  const OfferKey a{7, qq::kActionSaveAs, u"a.txt", 0};
  const auto giveUp = [&] {
    OfferTryResult last;
    for (int i = 0; i < kMaxOfferTries; ++i) {
      auto ticket = ledger->Admit(a);
      EXPECT_TRUE(ticket);
      if (!ticket) return last;
      ticket->SetRow(41);
      last = ticket->Failed(OfferFailure::DialogNotOpened);
    }
    return last;
  };
  const std::vector<std::uint32_t> rounds = {10 * 60000u, 60 * 60000u, 6 * 60 * 60000u, 6 * 60 * 60000u};
  for (std::size_t round = 0; round < rounds.size(); ++round) {
    const OfferTryResult last = giveUp();
    EXPECT_TRUE(last.givenUp) << round;
    EXPECT_EQ(last.retryInMs, rounds[round]) << round;
    now += rounds[round] - 1;
    EXPECT_FALSE(ledger->Admit(a)) << round << ": not yet";
    now += 1;
    auto again = ledger->Admit(a);
    ASSERT_TRUE(again) << round << ": its time has come";
    EXPECT_EQ(again->Row(), 41) << "the same row";
    EXPECT_EQ(again->Tries(), 0) << "a new round of tries";
    again->BatchEnded();
  }

  auto lost = ledger->Admit({7, qq::kActionSaveAs, u"b", 0});
  const OfferTryResult never = lost->Failed(OfferFailure::NameUnusable);
  EXPECT_EQ(never.retryInMs, std::nullopt) << "a try that cannot end differently is not repeated";
  now += 24u * 60 * 60000;
  EXPECT_FALSE(ledger->Admit({7, qq::kActionSaveAs, u"b", 0}));
}

TEST(OfferLedger, TheStartReplyIsDueOncePerOfferThroughEveryTryAndRound) {
  std::uint32_t now = 0;
  auto ledger = std::make_shared<OfferLedger>([&now] { return now; });
  const OfferKey a{7, qq::kActionSaveAs, u"a.txt", 0};
  auto first = ledger->Admit(a);
  EXPECT_TRUE(first->TakeStartReply());
  EXPECT_FALSE(first->TakeStartReply()) << "the same batch";
  first->BatchEnded();  // sent back untried
  for (int i = 0; i < kMaxOfferTries; ++i) {
    auto t = ledger->Admit(a);
    if (!t) {
      ADD_FAILURE() << "admitted for try " << i;
      return;
    }
    EXPECT_FALSE(t->TakeStartReply()) << "try " << i << " (the first: the batch sent back)";
    t->Failed(OfferFailure::DialogNotOpened);
  }
  now += RetryDelayMs(0);
  auto round = ledger->Admit(a);
  ASSERT_TRUE(round);
  EXPECT_FALSE(round->TakeStartReply()) << "a later round of tries";
  round->Saved();
  round->Received();
  EXPECT_TRUE(ledger->Admit(a)->TakeStartReply()) << "a new offer of the name";
}

TEST(OfferLedger, TheRowOfAGivenUpOfferSaysWhenItIsTriedAgain) {
  const LocalTime at{2026, 12, 17, 23, 55, 30, 0, 4};
  EXPECT_EQ(FailureReason(OfferFailure::TransferFailed, {3, true, 10 * 60000u}, at), u"传输失败（下次重试 00:06）");
  EXPECT_EQ(FailureReason(OfferFailure::TransferFailed, {2, false, std::nullopt}, at), u"传输失败");
  EXPECT_EQ(FailureReason(OfferFailure::PathTooLong, {1, true, std::nullopt}, at), u"保存路径过长");
}

}  // namespace
}  // namespace quorvel
