// What a run keeps for weeks stays as large as what is in hand: the offer
// ledger forgets offers that ended, the search list keeps counts, and an
// offer is its own chat's in a merged chat window.
#include <gtest/gtest.h>

#include <set>

#include "core/discovery/WindowScanner.h"
#include "core/records/OfferLedger.h"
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
      const OfferKey key{window, qq::kActionSaveAs, u"IMG_" + IntToText(i % 7) + u".jpg", i / 140, u"张三"};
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
  // Each day: 6 given up for good in standing windows, 3 in hand.
  EXPECT_EQ(sizeAtDayEnd[2], 9u);
  EXPECT_EQ(sizeAtDayEnd[29], sizeAtDayEnd[2]);
  // A window closed forgets its given-up offers; what a batch has is kept.
  standing.clear();
  ledger->ForgetEnded(stands);
  EXPECT_EQ(ledger->Size(), 0u);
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
