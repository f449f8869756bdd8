// The save automation against a scripted client, in virtual time: which road a
// batch takes, what is clicked, which dialogs are filled and what is recorded
// and watched.
#include <gtest/gtest.h>

#include "FakeSaveClient.h"
#include "core/client/ClientDialogs.h"
#include "core/discovery/OfferLocator.h"
#include "core/saving/SaveAutomationThread.h"
#include "core/watching/CompletionWatcher.h"
#include "core/watching/ReplySender.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using sim::SimEvent;
using sim::SimPlatform;
using test::BrowsePlan;
using test::DialogPlan;
using test::FakeTargetLog;
using test::MakeOffer;
using test::SaveAsPlan;

using test::kBatchPoint;
using test::kFolder;
using test::kFolderPath;
using test::PointOf;
using test::SaveFixture;

TEST(SaveAutomationThread, FiveOffersAreClickedOneByOneSixTakeTheFolderDialog) {
  for (int n : {5, 6}) {
    SaveFixture f;
    std::vector<Offer> batch;
    std::vector<Text> names;
    for (int i = 0; i < n; ++i) {
      const Text name = u"f" + IntToText(i) + u".txt";
      names.push_back(name);
      batch.push_back(MakeOffer(f.chat, 10 + i, name, PointOf(i)));
      DialogPlan plan = SaveAsPlan(name);
      plan.onConfirm = SaveFixture::WritesFile(f.s);
      f.client.OnClick(f.chat, PointOf(i), plan);
    }
    DialogPlan batchPlan = BrowsePlan();
    f.client.OnClick(f.chat, kBatchPoint, batchPlan);
    f.Save(batch);

    std::vector<std::intptr_t> clicks;
    if (n == 5)
      for (int i = 0; i < n; ++i) clicks.push_back(PackPoint(PointOf(i).x, PointOf(i).y));
    else
      clicks.push_back(PackPoint(kBatchPoint.x, kBatchPoint.y));
    EXPECT_EQ(f.Clicks(), clicks) << n;

    std::vector<Text> files;
    for (const auto& name : names) files.push_back(Text(kFolder) + name);
    EXPECT_EQ(f.TargetFiles(), files) << n;
    for (const auto& t : f.rig.log->Targets()) EXPECT_EQ(t.path, kFolderPath) << n;
    EXPECT_EQ(f.s.threads.Pending(), 1) << "one watcher for all files";
    EXPECT_EQ(f.rig.Watched(), static_cast<std::size_t>(n));
    EXPECT_EQ(f.done, 1);
  }
}

// A program ended right after the confirm must find at its next start where
// the client is writing the file, so the row holds the target by then.
TEST(SaveAutomationThread, EveryTargetIsInItsRowBeforeTheClientIsToldToWriteIt) {
  for (int n : {1, 6}) {
    SaveFixture f;
    std::vector<Offer> batch;
    std::vector<std::size_t> rowsWithTargetAtConfirm;
    const auto noteRows = [&](const Text&) { rowsWithTargetAtConfirm.push_back(f.rig.log->RowTargets().size()); };
    for (int i = 0; i < n; ++i) {
      const Text name = u"f" + IntToText(i) + u".txt";
      batch.push_back(MakeOffer(f.chat, 10 + i, name, PointOf(i)));
      DialogPlan plan = SaveAsPlan(name);
      plan.onConfirm = noteRows;
      f.client.OnClick(f.chat, PointOf(i), plan);
    }
    DialogPlan batchPlan = BrowsePlan();
    batchPlan.onConfirm = noteRows;
    f.client.OnClick(f.chat, kBatchPoint, batchPlan);
    f.Save(batch);

    EXPECT_EQ(rowsWithTargetAtConfirm, std::vector<std::size_t>{static_cast<std::size_t>(n)}) << n;
    EXPECT_EQ(f.rig.log->Targets().size(), static_cast<std::size_t>(n)) << "each target written once";
  }
}

TEST(SaveAutomationThread, ContinuedOfferIsClickedOnceAndWatchedOnce) {
  // A second click at its place could press what the client shows there
  // while the transfer runs, a cancel button.
  SaveFixture f;
  Offer offer = MakeOffer(f.chat, 7, u"c.txt", {30, 40}, qq::kActionContinue);
  offer.saveName = u"D:\\Files\\old\\c.txt";
  f.Save({offer});

  EXPECT_EQ(f.Clicks(), (std::vector<std::intptr_t>{PackPoint(30, 40)}));
  EXPECT_TRUE(f.rig.log->Targets().empty());
  ASSERT_EQ(f.s.threads.Pending(), 1);
  EXPECT_EQ(f.s.clock.ElapsedMs(), 0u) << "no dialog is waited for";

  f.s.files.AddFile(u"D:\\Files\\old\\c.txt", "resumed");
  f.s.threads.RunNext();
  EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{7});
}

TEST(SaveAutomationThread, ContinuedOfferThatOpensADialogAfterAllIsSavedThroughIt) {
  SaveFixture f;
  DialogPlan plan = SaveAsPlan(u"c.txt");
  plan.openAfterMs = 0;
  f.client.OnClick(f.chat, {30, 40}, plan);
  Offer offer = MakeOffer(f.chat, 7, u"c.txt", {30, 40}, qq::kActionContinue);
  offer.saveName = u"D:\\Files\\old\\c.txt";
  f.Save({offer});
  EXPECT_EQ(f.Clicks().size(), 1u);
  EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{Text(kFolder) + u"c.txt"});
}

TEST(SaveAutomationThread, StartReplyListsTheBatchBeforeTheFirstClick) {
  struct Case {
    bool replyOnStart;
    Text typed;
  };
  const std::vector<Case> cases = {
      {true, Text(u"开始接收文件:\na.txt\nb.txt\n") + kReplyFooter + u"[Alt+S]"},
      {false, u""},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    f.rig.PublishReply(ReplySettings{u"开始接收文件:<文件名>", u"", u"", c.replyOnStart, false, false});
    f.Save({MakeOffer(f.chat, 1, u"a.txt", PointOf(0)), MakeOffer(f.chat, 2, u"b.txt", PointOf(1))});
    Text typed;
    for (const auto& e : f.s.desktop.Events()) {
      if (e.kind == SimEvent::Kind::Posted && e.message.msg == win::WM_LBUTTONDOWN) break;
      if (e.kind != SimEvent::Kind::Sent || e.message.window != f.chat) continue;
      if (e.message.msg == win::WM_IME_CHAR && e.message.wParam != u'\r')
        typed.push_back(static_cast<char16_t>(e.message.wParam));
      if (e.message.msg == win::WM_SYSKEYDOWN && e.message.wParam == win::VK_S) typed += u"[Alt+S]";
    }
    EXPECT_EQ(typed, c.typed) << c.replyOnStart;
  }
}

// The replies typed into the chat, one per Alt+S.
std::vector<Text> TypedReplies(SimPlatform& s, HWnd chat) {
  std::vector<Text> replies(1);
  for (const auto& e : s.desktop.Events()) {
    if (e.kind != SimEvent::Kind::Sent || e.message.window != chat) continue;
    if (e.message.msg == win::WM_IME_CHAR && e.message.wParam != u'\r')
      replies.back().push_back(static_cast<char16_t>(e.message.wParam));
    if (e.message.msg == win::WM_SYSKEYDOWN && e.message.wParam == win::VK_S) replies.emplace_back();
  }
  replies.pop_back();
  return replies;
}

TEST(SaveAutomationThread, TheContactHearsTheStartReplyOncePerOffer) {
  // A batch sent back comes again, and an offer that failed comes again for
  // each try and each later round, with offers that joined it since.
  struct Case {
    const char* label;
    std::vector<Text> again;  // the second batch, after a.txt's try failed
    std::vector<Text> heard;  // the files each reply named
  };
  const std::vector<Case> cases = {
      {"the offer tried again", {u"a.txt"}, {u"a.txt"}},
      {"the offer tried again beside one that joined", {u"a.txt", u"b.txt"}, {u"a.txt", u"b.txt"}},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    f.rig.PublishReply(ReplySettings{u"开始接收:<文件名>", u"", u"", true, false, false});
    const auto ledger = f.rig.shared->runConfiguration.Get()->offers;
    const auto batchOf = [&](const std::vector<Text>& names) {
      std::vector<Offer> batch;
      for (std::size_t i = 0; i < names.size(); ++i) {
        Offer offer = MakeOffer(f.chat, 10 + static_cast<int>(i), names[i], PointOf(static_cast<int>(i)));
        offer.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, names[i], 0});
        batch.push_back(offer);
      }
      return batch;
    };
    f.Save(batchOf({u"a.txt"}));  // no dialog comes: a failed try
    ASSERT_EQ(f.rig.log->Failures().size(), 1u) << c.label;
    f.Save(batchOf(c.again));
    std::vector<Text> heard;
    for (const Text& reply : TypedReplies(f.s, f.chat)) heard.push_back(reply.substr(0, reply.find(u'\n', 7)));
    std::vector<Text> expected;
    for (const Text& name : c.heard) expected.push_back(u"开始接收:\n" + name);
    EXPECT_EQ(heard, expected) << c.label;
  }
}

TEST(SaveAutomationThread, BrowseDialogIsHandledBeforeTheSaveAsDialog) {
  SaveFixture f;
  std::vector<Text> order;
  DialogPlan saveAs = SaveAsPlan(u"report");
  saveAs.onConfirm = [&](const Text&) { order.push_back(qq::kSaveAsDialogTitle); };
  f.client.OnClick(f.chat, PointOf(0), saveAs);
  DialogPlan browse = BrowsePlan();
  browse.children[0].second = u"report";
  browse.onConfirm = [&](const Text&) { order.push_back(qq::kBrowseFolderDialogTitle); };
  // Both stand when the save automation first finds one, at its look right
  // after the save dialog opened.
  f.s.clock.Schedule(500, [&] { f.client.OpenDialog(f.chat, browse); });
  f.Save({MakeOffer(f.chat, 1, u"report.docx", PointOf(0))});
  EXPECT_EQ(order, (std::vector<Text>{qq::kBrowseFolderDialogTitle, qq::kSaveAsDialogTitle}));
}

TEST(SaveAutomationThread, FolderOfferRecordsTheFolderItArrivesInAndIsWatchedThere) {
  SaveFixture f;
  DialogPlan browse = BrowsePlan();
  browse.onConfirm = [&](const Text& folder) {
    f.s.clock.Schedule(2000, [&f, folder] { f.s.files.AddDirectory(folder + u"Photos"); });
  };
  f.client.OnClick(f.chat, PointOf(0), browse);
  f.Save({MakeOffer(f.chat, 5, u"Photos", PointOf(0))});

  ASSERT_EQ(f.rig.log->Targets().size(), 1u);
  EXPECT_EQ(f.rig.log->Targets()[0], (FakeTargetLog::Target{5, kFolderPath, Text(kFolder) + u"Photos"}));
  EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{kFolder});
  f.s.threads.RunAll();
  EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{5});
}

TEST(SaveAutomationThread, AMinimisedChatIsShownForItsBatchWithoutTheForegroundAndMinimisedAgain) {
  // Minimised, the client drops the clicks posted to the chat.
  for (int n : {1, 6}) {
    SaveFixture f;
    sim::SimWindowSpec spec;
    spec.className = u"Notepad";
    const HWnd other = f.s.desktop.CreateWindow(spec);
    f.s.desktop.SetForeground(other);
    f.s.desktop.ShowWindow(f.chat, win::SW_MINIMIZE);
    std::vector<Offer> batch;
    for (int i = 0; i < n; ++i) {
      const Text name = u"f" + IntToText(i) + u".txt";
      batch.push_back(MakeOffer(f.chat, 10 + i, name, PointOf(i)));
      f.client.OnClick(f.chat, PointOf(i), SaveAsPlan(name));
    }
    f.client.OnClick(f.chat, kBatchPoint, BrowsePlan());
    f.Save(batch);

    // The client sees only the clicks posted while the chat is not minimised.
    EXPECT_EQ(f.Clicks().size(), n == 6 ? 1u : static_cast<std::size_t>(n)) << n;
    EXPECT_EQ(f.rig.log->Targets().size(), static_cast<std::size_t>(n)) << n;
    EXPECT_TRUE(f.s.desktop.IsIconic(f.chat)) << n << ": minimised again";
    EXPECT_NE(f.s.desktop.GetForegroundWindow(), f.chat) << n;
    // The single road gives the foreground back once the dialog has closed.
    if (n == 1) {
      EXPECT_EQ(f.s.desktop.GetForegroundWindow(), other);
    }
  }
}

TEST(SaveAutomationThread, ForegroundIsGivenBackOnlyToAnotherWindow) {
  enum class Front { Other, Chat };
  struct Case {
    const char* label;
    Front front;
    bool minimised;
    bool restored;
  };
  const std::vector<Case> cases = {
      {"another window in front", Front::Other, false, true},
      // Shown for its batch, the chat leaves the foreground to the other window.
      {"chat minimised", Front::Other, true, true},
      {"chat itself in front", Front::Chat, false, false},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    sim::SimWindowSpec spec;
    spec.className = u"Notepad";
    const HWnd other = f.s.desktop.CreateWindow(spec);
    f.s.desktop.SetForeground(c.front == Front::Other ? other : f.chat);
    if (c.minimised) f.s.desktop.ShowWindow(f.chat, win::SW_MINIMIZE);
    f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(u"a"));
    f.Save({MakeOffer(f.chat, 1, u"a.txt", PointOf(0))});
    ASSERT_EQ(f.client.Opened().size(), 1u) << c.label;
    EXPECT_EQ(f.s.desktop.GetForegroundWindow() == other, c.restored) << c.label;
  }
}

TEST(SaveAutomationThread, DialogNotFilledWithinThreeSecondsIsClosedAndNothingRecorded) {
  SaveFixture f;
  f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(u"所有文件(*.*)"));
  f.Save({MakeOffer(f.chat, 1, u"report.docx", PointOf(0))});
  ASSERT_EQ(f.client.Opened().size(), 1u);
  const HWnd dialog = f.client.Opened()[0];
  const std::uint32_t clicked = f.PostedAt(f.chat, win::WM_LBUTTONUP);
  // Opened at 500 ms, found at once, given up once more than 3000 ms passed.
  EXPECT_EQ(f.PostedAt(dialog, win::WM_CLOSE) - clicked, 500u + 3200u);
  f.s.clock.Advance(1);  // the client handles the close
  EXPECT_FALSE(f.s.desktop.IsWindow(dialog));
  EXPECT_TRUE(f.rig.log->Targets().empty());
  EXPECT_EQ(f.s.threads.Pending(), 0);
}

TEST(SaveAutomationThread, SaveAsDialogIsMovedOutOfSightWhileFilledTheBrowseDialogIsNot) {
  for (bool saveAs : {true, false}) {
    SaveFixture f;
    DialogPlan plan = saveAs ? SaveAsPlan(u"a") : BrowsePlan();
    plan.closeAfterEnterMs = std::nullopt;  // the client keeps it open
    f.client.OnClick(f.chat, PointOf(0), plan);
    int top = -1;
    f.s.clock.Schedule(1000, [&] {
      Rect r;
      f.s.desktop.GetWindowRect(f.client.Opened().at(0), r);
      top = r.top;
    });
    f.Save({MakeOffer(f.chat, 1, saveAs ? u"a.txt" : u"Photos", PointOf(0))});
    EXPECT_EQ(top, saveAs ? 10800 : 200) << saveAs;
    // Its confirm was pressed: the client may write the file yet.
    EXPECT_EQ(f.rig.log->RowTargets().size(), 1u) << saveAs << ": the row keeps its target";
  }
}

TEST(SaveAutomationThread, NoDialogWithinFiveSecondsLeavesTheOfferAlone) {
  SaveFixture f;
  sim::SimWindowSpec spec;
  spec.className = u"Notepad";
  const HWnd other = f.s.desktop.CreateWindow(spec);
  f.s.desktop.SetForeground(other);
  f.Save({MakeOffer(f.chat, 1, u"a.txt", PointOf(0))});
  EXPECT_EQ(f.s.clock.ElapsedMs(), 5000u + kDialogAwaitPollMs);
  EXPECT_TRUE(f.rig.log->Targets().empty());
  EXPECT_EQ(f.s.threads.Pending(), 0);
  EXPECT_EQ(f.s.desktop.GetForegroundWindow(), other);
}

TEST(SaveAutomationThread, DialogOfAnotherOwnerNeitherHidesTheChatsDialogNorIsTouched) {
  // Both are the system's save dialog, with its file-name box and OK button;
  // the one another window owns stands first, titled alike.
  SaveFixture f;
  sim::SimWindowSpec spec;
  spec.className = u"Notepad";
  const HWnd other = f.s.desktop.CreateWindow(spec);
  DialogPlan chats = SaveAsPlan(u"a");
  chats.controlIds = {1148, 1, 2};
  DialogPlan others = chats;
  others.closeAfterEnterMs = std::nullopt;
  f.client.OnClick(f.chat, PointOf(0), chats);
  f.s.clock.Schedule(450, [&] { f.client.OpenDialog(other, others); });
  f.Save({MakeOffer(f.chat, 1, u"a.txt", PointOf(0))});
  EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{Text(kFolder) + u"a.txt"});
  ASSERT_EQ(f.client.Opened().size(), 2u);
  const HWnd othersDialog = f.client.Opened()[0];
  EXPECT_TRUE(f.s.desktop.IsWindow(othersDialog));
  EXPECT_TRUE(f.s.desktop.MessagesTo(othersDialog).empty()) << "another program's dialog is never touched";
}

TEST(SaveAutomationThread, BatchRoadLeavesContinuedOffersToTheirFirstWatcher) {
  SaveFixture f;
  std::vector<Offer> batch;
  for (int i = 0; i < 6; ++i) batch.push_back(MakeOffer(f.chat, 10 + i, u"f" + IntToText(i) + u".txt", PointOf(i)));
  batch[2].action = qq::kActionContinue;
  batch[2].saveName = u"D:\\old\\f2.txt";
  f.client.OnClick(f.chat, kBatchPoint, BrowsePlan());
  f.Save(batch);

  EXPECT_EQ(f.Clicks(), (std::vector<std::intptr_t>{PackPoint(PointOf(2).x, PointOf(2).y),
                                                    PackPoint(kBatchPoint.x, kBatchPoint.y)}));
  std::vector<std::int32_t> ids;
  for (const auto& t : f.rig.log->Targets()) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{10, 11, 13, 14, 15}));
  EXPECT_EQ(f.rig.Watched(), 6u);
}

// The batch road used to send the client into a folder where a file of an
// offered name already stood: the client replaced it, and the watcher took the
// old file for the received one at once.
TEST(SaveAutomationThread, BatchNeverReplacesAFileAndAnOldFileIsNotReportedReceived) {
  SaveFixture f;
  f.rig.PublishReply(ReplySettings{u"", u"完成:<文件名>", u"失败:<文件名>", false, true, true});
  f.s.files.AddFile(Text(kFolder) + u"f0.txt", "older file");
  std::vector<Offer> batch;
  for (int i = 0; i < 6; ++i) batch.push_back(MakeOffer(f.chat, 10 + i, u"f" + IntToText(i) + u".txt", PointOf(i)));
  DialogPlan plan = BrowsePlan();
  Text chosen;
  plan.onConfirm = [&](const Text& folder) {
    chosen = folder;
    // Only four files make it; f0 and f5 never arrive.
    f.s.clock.Schedule(1500, [&f, folder] {
      for (int i = 1; i < 5; ++i) f.s.files.AddFile(folder + u"f" + IntToText(i) + u".txt", "new");
    });
  };
  f.client.OnClick(f.chat, kBatchPoint, plan);
  f.Save(batch);

  EXPECT_EQ(chosen, Text(kFolder) + u"(1)\\");
  ASSERT_EQ(f.rig.log->Targets().size(), 6u);
  EXPECT_EQ(f.rig.log->Targets()[0], (FakeTargetLog::Target{10, Text(kFolder) + u"(1)", chosen + u"f0.txt"}));
  f.s.threads.RunAll();
  EXPECT_EQ(f.rig.log->Received(), (std::vector<std::int32_t>{11, 12, 13, 14}));
  EXPECT_EQ(f.s.files.ReadFile(Text(kFolder) + u"f0.txt"), "older file");
}

// The client saves every offer it shows when the folder dialog is confirmed,
// not only the batch's: the dialog is confirmed only when the two are the
// same, else cancelled, and the batch goes one by one. When offers only
// joined it, the batch is first sent back untried, once, for the next look
// at the chat to take them all in one batch.
TEST(SaveAutomationThread, BatchDialogIsConfirmedOnlyForExactlyTheOffersTheClientShows) {
  using Shown = std::optional<std::vector<ShownOffer>>;
  const auto saveAs = [](std::vector<Text> names) {
    std::vector<ShownOffer> out;
    for (auto& n : names) out.push_back({qq::kActionSaveAs, std::move(n)});
    return out;
  };
  const std::vector<Text> batchNames = {u"f0.txt", u"f1.txt", u"f2.txt", u"f3.txt", u"f4.txt", u"f5.txt"};
  std::vector<Text> withLater = batchNames;
  withLater.push_back(u"later.txt");
  std::vector<Text> oneGone(batchNames.begin() + 1, batchNames.end());
  std::vector<Text> twice = batchNames;
  twice.push_back(u"f0.txt");
  struct Case {
    const char* label;
    Shown shownAtClick;
    bool batchRoad;
    bool sentBackFirst = false;
  };
  const std::vector<Case> cases = {
      {"exactly the batch, in another order", saveAs({u"f5.txt", u"f4.txt", u"f3.txt", u"f2.txt", u"f1.txt", u"f0.txt"}),
       true},
      {"an offer came after the walk", saveAs(withLater), false, true},
      {"a second offer of a batch name", saveAs(twice), false},
      {"one of the batch is gone", saveAs(oneGone), false},
      {"the window cannot be read whole", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    std::mutex mutex;
    Shown shown = saveAs(batchNames);
    f.rig.services = std::make_shared<const SaveServices>(SaveServices{
        f.s.AsPlatform(), f.rig.shared, f.rig.log, f.rig.services->listedNames, f.rig.services->refreshRecords,
        std::make_shared<TargetClaims>(), {}, [&](HWnd) {
          std::lock_guard lock(mutex);
          return shown;
        }});
    std::vector<Offer> batch;
    for (std::size_t i = 0; i < batchNames.size(); ++i) {
      const int row = static_cast<int>(i);
      batch.push_back(MakeOffer(f.chat, 10 + row, batchNames[i], PointOf(row)));
      f.client.OnClick(f.chat, PointOf(row), SaveAsPlan(batchNames[i]));
    }
    DialogPlan batchPlan = BrowsePlan();
    f.client.OnClick(f.chat, kBatchPoint, batchPlan);
    // What the client shows changes after the walk, before its dialog opens.
    f.s.clock.Schedule(1, [&] {
      std::lock_guard lock(mutex);
      shown = c.shownAtClick;
    });
    // A chat whose batch was sent back, closed since: never met again.
    const HWnd closed = f.s.desktop.CreateWindow({});
    f.s.desktop.DestroyWindow(closed);
    f.rig.shared->batchesSentBack.insert(closed);
    f.Save(batch);
    EXPECT_EQ(f.rig.shared->batchesSentBack.count(closed), 0u) << c.label;
    if (c.sentBackFirst) {
      EXPECT_TRUE(f.client.Confirmed().empty()) << c.label;
      EXPECT_EQ(f.Clicks().size(), 1u) << c.label << ": the batch click only";
      EXPECT_TRUE(f.TargetFiles().empty()) << c.label;
      EXPECT_EQ(f.rig.Watched(), 0u) << c.label;
      // Sent back once: the same batch again goes one by one.
      f.client.OnClick(f.chat, kBatchPoint, batchPlan);
      f.Save(batch);
    }

    std::vector<Text> files;
    for (const auto& name : batchNames) files.push_back(Text(kFolder) + name);
    EXPECT_EQ(f.TargetFiles(), files) << c.label;
    if (c.batchRoad) {
      EXPECT_EQ(f.client.Confirmed(), std::vector<Text>{kFolder}) << c.label;
      EXPECT_EQ(f.Clicks().size(), 1u) << c.label;
    } else {
      EXPECT_EQ(f.client.Confirmed(), files) << c.label << ": the folder dialog is never confirmed";
      EXPECT_EQ(f.Clicks().size(), c.sentBackFirst ? 8u : 7u) << c.label;
      ASSERT_GE(f.client.Opened().size(), 1u);
      EXPECT_FALSE(f.s.desktop.IsWindow(f.client.Opened().front())) << c.label;
    }
    EXPECT_EQ(f.client.IgnoredClicks(), 0) << c.label;
    EXPECT_EQ(f.rig.Watched(), 6u) << c.label;
  }
}

// An offer that joins the chat while the folder dialog is being filled would
// be saved with the batch as well: the chat is looked at again right before
// the press, and the dialog is then cancelled after all, the batch sent back
// once and then saved one by one.
TEST(SaveAutomationThread, BatchDialogIsNotConfirmedWhenAnOfferCameWhileItWasFilled) {
  const std::vector<Text> batchNames = {u"f0.txt", u"f1.txt", u"f2.txt", u"f3.txt", u"f4.txt", u"f5.txt"};
  SaveFixture f;
  std::mutex mutex;
  int looks = 0;
  f.rig.services = std::make_shared<const SaveServices>(SaveServices{
      f.s.AsPlatform(), f.rig.shared, f.rig.log, f.rig.services->listedNames, f.rig.services->refreshRecords,
      std::make_shared<TargetClaims>(), {}, [&](HWnd) {
        std::lock_guard lock(mutex);
        std::vector<ShownOffer> out;
        for (const auto& n : batchNames) out.push_back({qq::kActionSaveAs, n});
        // The first look is as the dialog opens; "later.txt" joins after it.
        if (looks++ > 0) out.push_back({qq::kActionSaveAs, u"later.txt"});
        return std::optional<std::vector<ShownOffer>>(out);
      }});
  std::vector<Offer> batch;
  for (std::size_t i = 0; i < batchNames.size(); ++i) {
    const int row = static_cast<int>(i);
    batch.push_back(MakeOffer(f.chat, 10 + row, batchNames[i], PointOf(row)));
    f.client.OnClick(f.chat, PointOf(row), SaveAsPlan(batchNames[i]));
  }
  f.client.OnClick(f.chat, kBatchPoint, BrowsePlan());
  f.Save(batch);
  EXPECT_TRUE(f.client.Confirmed().empty());
  EXPECT_EQ(f.Clicks().size(), 1u) << "the batch click only";
  EXPECT_EQ(f.rig.Watched(), 0u);
  ASSERT_FALSE(f.rig.log->Targets().empty());
  EXPECT_TRUE(f.rig.log->Targets().back().file.empty()) << "the targets are taken back from the rows";
  f.client.OnClick(f.chat, kBatchPoint, BrowsePlan());
  f.Save(batch);

  std::vector<Text> files;
  for (const auto& name : batchNames) files.push_back(Text(kFolder) + name);
  EXPECT_EQ(f.client.Confirmed(), files) << "the folder dialog is never confirmed";
  EXPECT_EQ(f.Clicks().size(), 8u);
  ASSERT_GE(f.client.Opened().size(), 1u);
  EXPECT_FALSE(f.s.desktop.IsWindow(f.client.Opened().front()));
  EXPECT_EQ(f.rig.Watched(), 6u);
  EXPECT_GE(looks, 2);
}

TEST(SaveAutomationThread, OffersOfOneNameNeverShareATargetWhileTheirTransfersRun) {
  // The client renames its temporary file over the target when the transfer
  // ends; a second transfer given the same name would replace the first file.
  SaveFixture f;
  f.rig.Show(u"a.txt", true);
  for (int i = 0; i < 2; ++i) {
    DialogPlan plan = SaveAsPlan(u"a.txt");
    plan.onConfirm = [&f](const Text& target) {
      f.s.clock.Schedule(10000, [&f, target] { f.s.files.AddFile(target, "data"); });
    };
    f.client.OnClick(f.chat, PointOf(i), plan);
  }
  f.Save({MakeOffer(f.chat, 1, u"a.txt", PointOf(0)), MakeOffer(f.chat, 2, u"a.txt", PointOf(1))});
  EXPECT_EQ(f.client.Confirmed(), (std::vector<Text>{Text(kFolder) + u"a.txt", Text(kFolder) + u"a(1).txt"}));

  // Once both watches are over, the name is free again for a later offer.
  f.s.threads.RunAll();
  EXPECT_EQ(f.rig.log->Received(), (std::vector<std::int32_t>{1, 2}));
  f.s.files.DeleteFile(Text(kFolder) + u"a.txt");
  DialogPlan again = SaveAsPlan(u"a.txt");
  f.client.OnClick(f.chat, PointOf(2), again);
  f.Save({MakeOffer(f.chat, 3, u"a.txt", PointOf(2))});
  EXPECT_EQ(f.client.Confirmed().back(), Text(kFolder) + u"a.txt");
}

// The client's box says which file it could not write. A late one, about a
// transfer confirmed before, found around this offer's save, is that
// transfer's: read, handed to the watcher, closed, and this offer goes on.
TEST(SaveAutomationThread, AClientBoxAboutAnotherOfferGoesToItsWatcherAndThisOfferIsSaved) {
  struct Case {
    const char* label;
    Text earlier;             // watched since an earlier batch; empty: none
    std::vector<Text> batch;  // saved now, one by one
    Text named;               // the file the box names
    bool beforeTheBatch;      // the box stands already; else it comes after the last confirm
  };
  const std::vector<Case> cases = {
      {"about an offer of an earlier batch", u"a.txt", {u"b.txt"}, u"a.txt", false},
      {"about the offer before it in the batch", u"", {u"c.txt", u"b.txt"}, u"c.txt", false},
      {"about an offer whose name holds this one's", u"data.txt", {u"a.txt"}, u"data.txt", false},
      {"standing before the click", u"a.txt", {u"b.txt"}, u"a.txt", true},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    const auto ledger = f.rig.shared->runConfiguration.Get()->offers;
    if (!c.earlier.empty()) {
      ledger->Admit({f.chat, qq::kActionSaveAs, c.earlier, 0})->Saved();
      // Its watcher runs: a box about it has a transfer to decide.
      WatchedTransfer earlier;
      earlier.record = MakeOffer(f.chat, 5, c.earlier, PointOf(9));
      f.rig.services->transfers->Add(std::move(earlier));
    }
    const Text said = u"磁盘空间不足，文件“" + c.named + u"”接收失败。";
    if (c.beforeTheBatch) test::ShowClientErrorBox(f.s, f.chat, said);
    std::vector<Offer> batch;
    for (std::size_t i = 0; i < c.batch.size(); ++i) {
      const int row = static_cast<int>(i);
      DialogPlan plan = SaveAsPlan(c.batch[i]);
      if (!c.beforeTheBatch && i + 1 == c.batch.size())
        plan.onConfirm = [&f, said](const Text&) {
          f.s.clock.Schedule(50, [&f, said] { test::ShowClientErrorBox(f.s, f.chat, said); });
        };
      f.client.OnClick(f.chat, PointOf(row), plan);
      Offer offer = MakeOffer(f.chat, 10 + row, c.batch[i], PointOf(row));
      offer.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, c.batch[i], 0});
      batch.push_back(offer);
    }
    f.Save(batch);
    EXPECT_TRUE(f.rig.log->Failures().empty()) << c.label;
    EXPECT_EQ(f.rig.log->RowTargets().size(), c.batch.size()) << c.label;
    EXPECT_EQ(f.rig.Watched(), c.batch.size() + (c.earlier.empty() ? 0 : 1)) << c.label;
    EXPECT_EQ(FindClientMessageBox(f.s, f.chat), 0u) << c.label << ": closed once read";
    std::vector<std::pair<HWnd, Text>> noted;
    for (const auto& box : f.rig.services->transfers->TakeClientBoxes()) noted.emplace_back(box.chat, box.said);
    EXPECT_EQ(noted, (std::vector<std::pair<HWnd, Text>>{{f.chat, said}})) << c.label;
  }
}

// The client shows the box about a file saved before only as the next click
// comes, and ignores that click while the box stands. Read, the box goes to
// the watcher of the file it names, and the click is made once more.
TEST(SaveAutomationThread, AClickABoxTookIsMadeOnceMoreAfterTheBoxIsRead) {
  SaveFixture f;
  const auto ledger = f.rig.shared->runConfiguration.Get()->offers;
  ledger->Admit({f.chat, qq::kActionSaveAs, u"a.txt", 0})->Saved();
  WatchedTransfer earlier;
  earlier.record = MakeOffer(f.chat, 5, u"a.txt", PointOf(9));
  f.rig.services->transfers->Add(std::move(earlier));
  const Text said = u"磁盘空间不足，文件“a.txt”接收失败。";
  f.client.BeforeNextClick(f.chat, [&f, said] { test::ShowClientErrorBox(f.s, f.chat, said); });
  f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(u"b.txt"));
  Offer offer = MakeOffer(f.chat, 10, u"b.txt", PointOf(0));
  offer.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, u"b.txt", 0});
  f.Save({offer});
  EXPECT_EQ(f.client.IgnoredClicks(), 1);
  EXPECT_TRUE(f.rig.log->Failures().empty());
  EXPECT_EQ(f.rig.log->RowTargets().size(), 1u);
  EXPECT_EQ(FindClientMessageBox(f.s, f.chat), 0u);
  std::vector<std::pair<HWnd, Text>> noted;
  for (const auto& box : f.rig.services->transfers->TakeClientBoxes()) noted.emplace_back(box.chat, box.said);
  EXPECT_EQ(noted, (std::vector<std::pair<HWnd, Text>>{{f.chat, said}}));
}

TEST(SaveAutomationThread, BatchWithoutFolderDialogRecordsNothing) {
  SaveFixture f;
  std::vector<Offer> batch;
  for (int i = 0; i < 6; ++i) batch.push_back(MakeOffer(f.chat, 10 + i, u"f" + IntToText(i) + u".txt", PointOf(i)));
  f.Save(batch);
  EXPECT_EQ(f.s.clock.ElapsedMs(), 5000u + kDialogAwaitPollMs);
  EXPECT_TRUE(f.rig.log->Targets().empty());
  EXPECT_EQ(f.s.threads.Pending(), 0);
}

TEST(SaveAutomationThread, FailedRowUpdateEndsTheBatchReleasesSaveLockAndReportsDone) {
  SaveFixture f;
  f.rig.log->failSetTarget = true;
  f.client.OnClick(f.chat, PointOf(0), SaveAsPlan(u"a"));
  f.client.OnClick(f.chat, PointOf(1), SaveAsPlan(u"b"));
  f.Save({MakeOffer(f.chat, 1, u"a.txt", PointOf(0)), MakeOffer(f.chat, 2, u"b.txt", PointOf(1))});
  EXPECT_EQ(f.Clicks(), std::vector<std::intptr_t>{PackPoint(PointOf(0).x, PointOf(0).y)});
  EXPECT_EQ(f.done, 1);
  EXPECT_EQ(f.s.threads.Pending(), 0);
  ASSERT_TRUE(f.rig.shared->saveLock.try_lock());
  f.rig.shared->saveLock.unlock();
}

}  // namespace
}  // namespace quorvel
