// The offer search against a running client: its chat window's tree is read
// across processes, the offers go to the receive log and to the save
// automation, each placed where the client shows its control.
#include <gtest/gtest.h>

#include "ClientLayout.h"
#include "DiscoveryServices.h"
#include "StandInClient.h"
#include "platform/TextUtil.h"
#include "platform/win32/WinHandle.h"

namespace {

using quorvel::test::Json;

// Rows of the chat window, in tree order:
//   0 MsgView           depth 0
//   1   old.txt         depth 1
//   2     另存为         depth 2   inside the message view: never an offer
//   3 a.txt             depth 0
//   4   a.txt           depth 1
//   5   另存为           depth 1   the control inside its item
//   6 b.doc             depth 0
//   7 另存为             depth 0   the control after its item
const char* const kOfferSearchScenario = R"({
  "qq": "13572468",
  "windows": [{"kind": "chat", "title": "李四", "size": [800, 600], "tree": [
    {"role": 20, "name": "MsgView", "children": [
      {"role": 34, "name": "old.txt", "children": [{"role": 43, "name": "另存为"}]}]},
    {"role": 34, "name": "a.txt", "children": [{"role": 41, "name": "a.txt"}, {"role": 43, "name": "另存为"}]},
    {"role": 34, "name": "b.doc"},
    {"role": 43, "name": "另存为"}]}]})";

std::string Utf8(const quorvel::Text& text) { return quorvel::TextToUtf8(text); }

TEST(OfferSearchWin32, WalksTheClientsChatWindowAndHandsOnEveryOfferWhereItsControlIs) {
  quorvel::test::DiscoveryServices desk;
  ASSERT_TRUE(desk.LogOpen());
  quorvel::test::StandInClient client;
  ASSERT_TRUE(client.Start(Json::parse(kOfferSearchScenario)));
  const HWND chat = client.Window("李四");
  ASSERT_NE(chat, nullptr);
  const quorvel::HWnd window = quorvel::win32::FromHwnd(chat);
  quorvel::IAccessibility& acc = desk.AsPlatform().accessibility;

  {
    // The walk enters exactly the children that oleacc hands over as objects
    // (VT_DISPATCH); the simple ones come as their child ids.
    const auto apartment = acc.JoinMultithreadedApartment();
    std::shared_ptr<quorvel::IAccessible> root;
    ASSERT_EQ(acc.AccessibleObjectFromWindow(window, OBJID_CLIENT, root), quorvel::kS_OK);
    std::vector<quorvel::Variant> children;
    ASSERT_EQ(acc.AccessibleChildren(*root, 0, 4, children), quorvel::kS_OK);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].type, quorvel::Variant::Type::Dispatch);
    EXPECT_EQ(children[1].type, quorvel::Variant::Type::Dispatch);
    for (int i : {2, 3}) {
      ASSERT_EQ(children[i].type, quorvel::Variant::Type::I4) << i;
      EXPECT_EQ(children[i].i4, i + 1);
    }
  }

  ASSERT_NE(quorvel::OfferSearchThread::Create(desk.Services(), window), 0u);
  ASSERT_TRUE(desk.WaitForSearchesToEnd(20000));

  struct Expected {
    const char16_t* name;
    quorvel::Point control;
  };
  const Expected expected[] = {{u"a.txt", quorvel::test::ClientRowPoint(5, 1)}, {u"b.doc", quorvel::test::ClientRowPoint(7, 0)}};
  const auto batches = desk.saver->Batches();
  ASSERT_EQ(batches.size(), 1u);
  const auto& batch = batches[0];
  ASSERT_EQ(batch.size(), std::size(expected));
  const auto rows = desk.LogRows();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < batch.size(); ++i) {
    SCOPED_TRACE(Utf8(expected[i].name));
    const quorvel::Offer& offer = batch[i];
    EXPECT_EQ(offer.offeredName, expected[i].name);
    EXPECT_EQ(offer.action, u"另存为");
    EXPECT_EQ(offer.controlPoint, expected[i].control)
        << offer.controlPoint.x << "," << offer.controlPoint.y << " vs " << expected[i].control.x << "," << expected[i].control.y;
    EXPECT_EQ(offer.chatWindow, window);
    EXPECT_EQ(offer.qq, u"13572468");
    EXPECT_EQ(offer.nick, u"李四");
    EXPECT_EQ(offer.targetFolder, quorvel::test::DiscoveryServices::kSavePath);

    const quorvel::ReceiveRow& row = rows[i];
    EXPECT_EQ(row.id, offer.id);
    EXPECT_EQ(row.qq, u"13572468");
    EXPECT_EQ(row.nick, u"李四");
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_EQ(row.state, 0);
    EXPECT_EQ(row.file, u"");
  }
  // Finding is not accepting: the client saw no click.
  EXPECT_FALSE(client.Has("click"));
}

}  // namespace
