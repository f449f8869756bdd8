// What a run keeps for weeks stays as large as what is in hand: the offer
// ledger forgets offers that ended, the search list keeps counts, and an
// offer is its own chat's in a merged chat window.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/discovery/WindowScanner.h"
#include "core/records/OfferLedger.h"
#include "core/records/SharedRecords.h"
#include "discovery_fixture.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using testing::Button;
using testing::ClientDesk;
using testing::Item;
using testing::Pane;

// Thirty days of 300 offers in 20 chat windows, the client started again each
// day with new windows: most offers received, some failing for good, some
// failing once and then received, a few still in hand at the day's end.
TEST(RunBounds, TheLedgerKeepsOnlyWhatIsInHandAndWhatItsWindowsStillShow) {
  std::uint32_t now = 0xFFFFFFFFu - 5000;  // the month crosses the tick count's wrap
  auto ledger = std::make_shared<OfferLedger>([&now] { return now; });
  std::set<HWnd> standing;
  const auto stands = [&standing](HWnd w) { return standing.count(w) != 0; };
  std::vector<std::size_t> sizeAtDayEnd;
  std::vector<std::shared_ptr<OfferTicket>> inHand;
  for (int day = 0; day < 30; ++day) {
    standing.clear();
    for (HWnd w = 0; w < 20; ++w) standing.insert(1000 * (day + 1) + w);
    inHand.clear();
    for (int i = 0; i < 300; ++i) {
      const HWnd window = 1000 * (day + 1) + i % 20;
      const OfferKey key{window, qq::kActionSaveAs, u"IMG_" + IntToText(i % 7) + u".jpg", i / 140,
                         u"联系人" + IntToText(i % 20)};
      auto ticket = ledger->Admit(key);
      if (!ticket) continue;
      if (i % 50 == 0) {
        ticket->Failed(OfferFailure::PathTooLong);  // given up for good; the chat still shows it
      } else if (i % 100 == 1) {
        inHand.push_back(ticket);  // the day ends with it in a batch
      } else {
        if (i % 10 == 3) {
          ticket->Failed(OfferFailure::DialogNotOpened);
          ticket = ledger->Admit(key);
          ASSERT_TRUE(ticket);
        }
        ticket->Saved();
        ticket->Received();
      }
      now += 60 * 1000;
      if (i % 60 == 0) ledger->ForgetEnded(stands);
    }
    now += 60 * 60 * 1000;
    ledger->ForgetEnded(stands);
    sizeAtDayEnd.push_back(ledger->Size());
    now += 24u * 60 * 60 * 1000 - 360u * 60 * 1000;
    for (const auto& t : inHand) t->BatchEnded();
  }
  // Each day: the 6 given up for good, met again in the day's new windows,
  // and 3 in hand.
  EXPECT_EQ(sizeAtDayEnd[2], 9u);
  EXPECT_EQ(sizeAtDayEnd[29], sizeAtDayEnd[2]);
  // Their windows closed, the offers that ended without their file are kept
  // for their chats opened again; unmet for a day, they are forgotten.
  standing.clear();
  ledger->ForgetEnded(stands);
  EXPECT_EQ(ledger->Size(), sizeAtDayEnd[29]);
  for (const auto& t : inHand) t->BatchEnded();
  now += kForgetUnmetMs;
  ledger->ForgetEnded(stands);
  EXPECT_EQ(ledger->Size(), 0u);
}

// A chat closed and opened again, or a client started again, shows its
// offers under new window handles: each goes on as the same offer.
TEST(RunBounds, AnOfferMetInAReopenedChatGoesOnWithItsRowTriesAndReplies) {
  struct Case {
    const char* label;
    std::function<void(OfferTicket&)> before;  // what became of it in the closed window
    bool admitted;
    int tries;
  };
  const std::vector<Case> cases = {
      {"failed once", [](OfferTicket& t) { t.Failed(OfferFailure::DialogNotOpened); }, true, 1},
      {"sent back untried", [](OfferTicket& t) { t.BatchEnded(); }, true, 0},
      {"given up for good", [](OfferTicket& t) { t.Failed(OfferFailure::PathTooLong); }, false, 0},
      {"still in a batch", [](OfferTicket&) {}, false, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t now = 0;
    auto ledger = std::make_shared<OfferLedger>([&now] { return now; });
    auto first = ledger->Admit({7, qq::kActionSaveAs, u"a.txt", 0, u"张三"});
    first->SetRow(41);
    ASSERT_TRUE(first->TakeStartReply());
    c.before(*first);
    ledger->ForgetEnded([](HWnd w) { return w != 7; });
    auto again = ledger->Admit({8, qq::kActionSaveAs, u"a.txt", 0, u"张三"});
    ASSERT_EQ(again != nullptr, c.admitted) << c.label;
    if (again) {
      EXPECT_EQ(again->Row(), 41) << c.label;
      EXPECT_EQ(again->Tries(), c.tries) << c.label;
      EXPECT_FALSE(again->TakeStartReply()) << c.label << ": the contact heard the start reply once";
    }
    EXPECT_TRUE(ledger->Admit({8, qq::kActionSaveAs, u"a.txt", 0, u"李四"})) << c.label << ": another chat's offer";
  }
}

TEST(RunBounds, AnEndedOfferKeepsBlockingItsControlWhileItsChatShowsIt) {
  std::uint32_t now = 0;
  auto ledger = std::make_shared<OfferLedger>([&now] { return now; });
  const OfferKey key{7, qq::kActionSaveAs, u"a.txt", 0, u"张三"};
  ledger->Admit(key)->Failed(OfferFailure::NameUnusable);
  for (int hour = 0; hour < 48; ++hour, now += 60 * 60 * 1000) {
    ledger->ForgetEnded([](HWnd) { return true; });
    ASSERT_FALSE(ledger->Admit(key)) << "met every hour: hour " << hour;
  }
  now += kForgetUnmetMs;
  ledger->ForgetEnded([](HWnd) { return true; });
  EXPECT_EQ(ledger->Size(), 0u) << "no walk met it for a day";
}

// A whole walk that no longer meets an ended offer tells its control is
// gone: an offer of the same name and place that comes later is a new one,
// not held back by the old one's end.
TEST(RunBounds, AnEndedOfferWhoseControlIsGoneNoLongerHoldsBackANewOneOfItsName) {
  auto ledger = std::make_shared<OfferLedger>([] { return 0u; });
  const OfferKey key{7, qq::kActionSaveAs, u"a.txt", 0, u"张三"};
  ledger->Admit(key)->Failed(OfferFailure::PathTooLong);
  const OfferKey other{7, qq::kActionSaveAs, u"b.txt", 0, u"张三"};
  ledger->WalkMet(7, u"张三", {other});
  EXPECT_TRUE(ledger->Admit(key)) << "the walk did not meet it: a new offer";
  ledger->Admit(other)->Failed(OfferFailure::PathTooLong);
  ledger->WalkMet(7, u"李四", {});
  EXPECT_FALSE(ledger->Admit(other)) << "a walk of another chat of the window tells nothing of this one";
}

// Receiving switched off and on tries every given-up offer again, and its
// contact does not hear of it twice.
TEST(RunBounds, ASwitchOnTriesAGivenUpOfferAgainWithoutItsRepliesAgain) {
  RunConfigurationHolder holder;
  holder.PublishRun(u"D:\\收件\\", u"<文件名>", {});
  const OfferKey key{7, qq::kActionSaveAs, u"a.txt", 0, u"张三"};
  auto first = holder.Get()->offers->Admit(key);
  ASSERT_TRUE(first->TakeStartReply());
  ASSERT_TRUE(first->TakeOutcomeReply());
  first->Failed(OfferFailure::PathTooLong);
  holder.PublishRun(u"D:\\收件\\", u"<文件名>", {});
  auto again = holder.Get()->offers->Admit({8, qq::kActionSaveAs, u"a.txt", 0, u"张三"});
  ASSERT_TRUE(again) << "a new run tries it again";
  EXPECT_FALSE(again->TakeStartReply());
  EXPECT_FALSE(again->TakeOutcomeReply());
  auto other = holder.Get()->offers->Admit({8, qq::kActionSaveAs, u"a.txt", 1, u"张三"});
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->TakeStartReply()) << "another offer of the name";
}

// A merged chat window shows one contact's chat, then another's, under its
// title: an offer given up in one does not stand for another's of that name.
TEST(RunBounds, InAMergedChatWindowEachChatsOfferIsItsOwn) {
  ClientDesk d;
  auto& config = d.shared->runConfiguration;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(u"另存为")})}));
  d.Search(chat);
  ASSERT_EQ(d.Offers().size(), 1u);
  d.Offers()[0].ticket->Failed(OfferFailure::PathTooLong);
  d.Search(chat);
  EXPECT_EQ(d.Offers().size(), 1u) << "given up in this chat";
  d.sim.desktop.SetTitle(chat, u"李四");
  d.Search(chat);
  ASSERT_EQ(d.Offers().size(), 2u) << "another contact's offer of the name";
  EXPECT_EQ(d.Offers()[1].nick, u"李四");
  EXPECT_EQ(config.Get()->offers->Size(), 2u);
}

// The searches are counted, not listed: a scan every few seconds for weeks
// keeps two numbers.
TEST(RunBounds, TheSearchListCountsTheSearchesThatStillRun) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {}));
  for (int i = 0; i < 3; ++i) OfferSearchThread::Create(d.services, chat);
  EXPECT_EQ(d.shared->offerSearchThreads.Running(), 3u);
  d.sim.threads.RunNext();
  EXPECT_EQ(d.shared->offerSearchThreads.Running(), 2u);
  d.sim.threads.RunAll();
  EXPECT_EQ(d.shared->offerSearchThreads.Running(), 0u);
}

}  // namespace
}  // namespace quorvel
