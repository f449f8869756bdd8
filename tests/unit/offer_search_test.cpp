// The offer search in a chat window: which elements make offers, what each
// offer records, the receive log, and the hand-over to the save automation.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "core/discovery/OfferLocator.h"
#include "discovery_fixture.h"

namespace quorvel {
namespace {

using namespace quorvel::testing;

const Text kSaveAs = u"另存为";
const Text kContinue = u"继续接收";

// "name/action" of every offer handed over, in order.
std::vector<std::string> Found(ClientDesk& d) {
  std::vector<std::string> out;
  for (const auto& o : d.Offers()) out.push_back(Utf8(o.offeredName) + "/" + Utf8(o.action));
  return out;
}

struct WalkCase {
  const char* label;
  std::function<Node()> tree;
  std::vector<std::string> expected;
};

const std::vector<WalkCase>& ShapeCases() {
  static const std::vector<WalkCase> cases = {
      {"item holding its controls",
       [] { return Pane(u"root", {Item(u"a.txt", {StaticText(u"a.txt"), Button(u"接收"), Button(kSaveAs), Button(u"x")})}); },
       {"a.txt/另存为"}},
      {"two items, each with its own button",
       [] { return Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)}), Item(u"b.zip", {Button(kSaveAs)})}); },
       {"a.txt/另存为", "b.zip/另存为"}},
      {"four siblings at one level: the first offer ends the level",
       [] { return Pane(u"root", {Item(u"a.txt"), Button(kSaveAs), Item(u"b.zip"), Button(kSaveAs)}); },
       {"a.txt/另存为"}},
      {"control as a later sibling inside a pane",
       [] { return Pane(u"root", {Item(u"a.txt"), Pane(u"bar", {Pane(u"inner", {StaticText(kContinue)})})}); },
       {"a.txt/继续接收"}},
      {"button before any item", [] { return Pane(u"root", {Button(kSaveAs), Item(u"a.txt")}); }, {}},
      {"link named 另存为", [] { return Pane(u"root", {Item(u"a.txt", {Link(kSaveAs), Button(u"y")})}); }, {}},
      {"menu item named 另存为", [] { return Pane(u"root", {Item(u"a.txt", {Simple(12, kSaveAs), Button(u"y")})}); }, {}},
      {"name with a trailing blank", [] { return Pane(u"root", {Item(u"a.txt", {Button(u"另存为 ")})}); }, {}},
      {"MsgView is never entered",
       [] { return Pane(u"root", {Pane(u"MsgView", {Item(u"a.txt", {Button(kSaveAs)})}), Item(u"b.zip", {Button(kSaveAs)})}); },
       {"b.zip/另存为"}},
      {"names containing 搜索 are never entered",
       [] { return Pane(u"root", {Pane(u"联系人搜索框", {Item(u"a.txt", {Button(kSaveAs)})})}); },
       {}},
      {"a skipped item does not set the file name",
       [] { return Pane(u"root", {Item(u"c.doc"), Item(u"搜索结果.txt"), Button(kSaveAs)}); },
       {"c.doc/另存为"}},
      {"nameless object is walked into",
       [] { return Pane(u"root", {Pane(std::nullopt, {Item(u"a.txt", {Button(kSaveAs)})})}); },
       {"a.txt/另存为"}},
      {"nameless item is not tested",
       [] { return Pane(u"root", {Item(u"a.txt"), Obj(34, std::nullopt, {}), Button(kSaveAs)}); },
       {"a.txt/另存为"}},
      {"a link ends its level",
       [] { return Pane(u"root", {Link(u"http://q.q"), Item(u"a.txt", {Button(kSaveAs)})}); },
       {}},
      {"a link ends only its own level",
       [] { return Pane(u"root", {Pane(u"p", {Link(u"l"), Item(u"x.txt", {Button(kSaveAs)})}), Item(u"b.zip", {Button(kSaveAs)})}); },
       {"b.zip/另存为"}},
      {"a deeper item does not come back up",
       [] { return Pane(u"root", {Pane(u"p", {Item(u"a.txt")}), Button(kSaveAs)}); },
       {}},
      {"the most recent item names the file",
       [] { return Pane(u"root", {Item(u"a.txt"), Item(u"b.zip"), StaticText(kContinue)}); },
       {"b.zip/继续接收"}},
      {"the last child of a level is still a control",
       [] { return Pane(u"root", {Item(u"a.txt", {Pane(u"bar", {}), Obj(43, kSaveAs)})}); },
       {"a.txt/另存为"}},
      {"a link ends its level before a control deeper on",
       [] { return Pane(u"root", {Item(u"a.txt"), Link(u"l"), Pane(u"p", {Button(kSaveAs)}), Item(u"b.zip", {Button(kSaveAs)})}); },
       {}},
      {"a link deep down ends only its level",
       [] {
         return Pane(u"root", {Item(u"a.txt", {Pane(u"p", {Link(u"l"), Button(kSaveAs)}), Pane(u"q", {Button(kContinue)})})});
       },
       {"a.txt/继续接收"}},
  };
  return cases;
}

TEST(OfferSearch, FindsOffersByTheirShapeInTheTree) {
  for (const auto& c : ShapeCases()) {
    ClientDesk d;
    d.Search(d.AddChat(u"张三", c.tree()));
    EXPECT_EQ(Found(d), c.expected) << c.label;
    EXPECT_LE(d.saver->Batches().size(), 1u) << c.label;
  }
}

// The same shapes from a client that enumerates child objects by their
// numbers and hands them out through get_accChild only.
TEST(OfferSearch, FindsTheSameOffersBelowChildObjectsGivenByNumber) {
  for (const auto& c : ShapeCases()) {
    ClientDesk d;
    Node tree = c.tree();
    sim::ServeObjectChildrenById(*tree);
    d.Search(d.AddChat(u"张三", tree));
    EXPECT_EQ(Found(d), c.expected) << c.label;
    EXPECT_LE(d.saver->Batches().size(), 1u) << c.label;
  }
}

TEST(OfferSearch, AChildObjectGivenByNumberIsWalkedAndASimpleChildStaysSimple) {
  ClientDesk d;
  // The item and the pane are objects given by number; the button is a simple
  // child of the pane, read and placed through the pane and its number.
  Node tree = Pane(u"root", {Pane(u"bar", {}), Item(u"a.txt", {Pane(u"p", {StaticText(u"a.txt"), At(Button(kSaveAs), 530, 410)})})});
  sim::ServeObjectChildrenById(*tree);
  const HWnd chat = d.AddChat(u"张三", tree);
  d.Search(chat);
  const auto offers = d.Offers();
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(Utf8(offers[0].offeredName), "a.txt");
  EXPECT_EQ(offers[0].controlPoint, (Point{430, 360}));
  const auto calls = d.sim.accessibility.Calls().Snapshot();
  // One get_accChild for each of the five children, objects or not; a child
  // count only from the four objects (the root, bar, the item, the pane).
  EXPECT_EQ(calls.at("get_accChild"), 5);
  EXPECT_EQ(calls.at("get_accChildCount"), 4);
}

TEST(OfferSearch, AWindowWithoutControlsHasNoRoleRead) {
  ClientDesk d;
  d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {StaticText(u"a.txt"), Link(u"l")}), Pane(u"p", {Button(u"发送(S)")})})));
  EXPECT_TRUE(d.Offers().empty());
  EXPECT_EQ(d.sim.accessibility.Calls().Snapshot().count("get_accRole"), 0u);
}

TEST(OfferSearch, DoesNotTestTheChildrenAfterAnOffer) {
  ClientDesk d;
  const HWnd chat =
      d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {StaticText(u"a.txt"), Button(u"接收"), Button(kSaveAs), Button(u"x")})}));
  d.Search(chat);
  // The item and the three children up to "另存为" are tested; the fourth button
  // is not, so a role of its own could change nothing.
  EXPECT_EQ(d.sim.accessibility.Calls().Snapshot()["get_accRole"], 4);
  EXPECT_EQ(d.Offers().size(), 1u);
}

TEST(OfferSearch, RecordsWhereAndFromWhomTheOfferCame) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三等3人会话", Pane(u"root", {Item(u"it's a.txt", {At(Button(kSaveAs), 530, 410)})}),
                              {100, 50, 800, 650});
  d.Search(chat);
  const auto offers = d.Offers();
  ASSERT_EQ(offers.size(), 1u);
  const Offer& o = offers[0];
  EXPECT_EQ(o.chatWindow, chat);
  EXPECT_EQ(Utf8(o.qq), "123456");
  EXPECT_EQ(Utf8(o.nick), "张三");
  EXPECT_EQ(Utf8(o.offeredName), "it's a.txt");
  EXPECT_EQ(Utf8(o.action), "另存为");
  EXPECT_EQ(o.controlPoint, (Point{430, 360}));
  EXPECT_EQ(Utf8(o.targetFolder), "D:\\收件\\<QQ>\\");
  EXPECT_EQ(Utf8(o.saveName), "");
  EXPECT_EQ(o.id, 1);
  EXPECT_EQ(o.confirmButton, 0u);
  EXPECT_EQ(o.nameBox, 0u);
  ASSERT_EQ(d.log->rows.size(), 1u);
  EXPECT_EQ(Utf8(d.log->rows[0].name), "it's a.txt");
  EXPECT_EQ(Utf8(d.log->rows[0].qq), "123456");
  EXPECT_EQ(Utf8(d.log->rows[0].nick), "张三");
}

// A "继续接收" goes on with the same chat's newest unfinished row of the name
// whose target or temporary file stands, else its newest unfinished one; a
// common name never binds it to another contact's row or to a file received
// long ago.
TEST(OfferSearch, ContinueOffersTakeTheNewestUnfinishedRowOfTheSameChatWhoseTargetStands) {
  struct Case {
    const char* label;
    std::vector<FakeOfferLog::Row> rows;
    std::int32_t id;
    Text saveFile;
  };
  // D:\a.txt stands, D:\b.tmp is a transfer under way, D:\gone.txt is neither.
  const std::vector<Case> cases = {
      {"no earlier row", {}, 0, u""},
      {"earlier row without a target", {{4, u"123456", u"张三", u"a.txt", u""}}, 0, u""},
      {"another sender's row", {{4, u"999", u"张三", u"a.txt", u"D:\\a.txt"}}, 0, u""},
      {"another chat of this client", {{4, u"123456", u"李四", u"a.txt", u"D:\\a.txt"}}, 0, u""},
      {"received already", {{4, u"123456", u"张三", u"a.txt", u"D:\\a.txt", true}}, 0, u""},
      {"newest of two",
       {{4, u"123456", u"张三", u"a.txt", u"D:\\a.txt"}, {9, u"123456", u"张三", u"a.txt", u"D:\\b.txt"}},
       9,
       u"D:\\b.txt"},
      {"nothing of it stands on disk", {{4, u"123456", u"张三", u"a.txt", u"D:\\gone.txt"}}, 4, u"D:\\gone.txt"},
      {"the newest has nothing on disk",
       {{4, u"123456", u"张三", u"a.txt", u"D:\\a.txt"}, {9, u"123456", u"张三", u"a.txt", u"D:\\gone.txt"}},
       4,
       u"D:\\a.txt"},
  };
  for (const auto& c : cases) {
    ClientDesk d;
    d.sim.files.AddFile(u"D:\\a.txt", "part");
    d.sim.files.AddFile(u"D:\\b.tmp", "part");
    d.log->rows = c.rows;
    d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kContinue)})})));
    const auto offers = d.Offers();
    ASSERT_EQ(offers.size(), 1u) << c.label;
    EXPECT_EQ(offers[0].id, c.id) << c.label;
    EXPECT_EQ(Utf8(offers[0].saveName), Utf8(c.saveFile)) << c.label;
    EXPECT_EQ(d.log->calls, std::vector<std::string>{"FindUnfinishedTargets"}) << c.label;
  }
}

TEST(OfferSearch, WithTheLogClosedOffersAreKeptWithoutRows) {
  ClientDesk d;
  d.log->open = false;
  d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)}), Item(u"b.zip", {Button(kContinue)})})));
  const auto offers = d.Offers();
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0].id, 0);
  EXPECT_EQ(offers[1].id, 0);
  EXPECT_TRUE(d.log->calls.empty());
}

TEST(OfferSearch, AnUnreadableItemNameIsTheFileName) {
  auto item = Item(u"a.txt", {Button(kSaveAs)});
  item->nameResult = kE_INVALIDARG;
  ClientDesk d;
  d.Search(d.AddChat(u"张三", Pane(u"root", {item})));
  EXPECT_EQ(Found(d), std::vector<std::string>{"Error Argument/另存为"});
}

TEST(OfferSearch, AControlThatCannotBeLocatedIsLeftForALaterWalk) {
  auto lost = Button(kSaveAs);
  lost->locationResult = kE_FAIL;
  ClientDesk d;
  d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {lost, Button(kSaveAs)}), Item(u"b.zip", {Button(kSaveAs)})})));
  // a.txt's level still ends at its first control; nothing is clicked blind.
  EXPECT_EQ(Found(d), std::vector<std::string>{"b.zip/另存为"});
  EXPECT_EQ(d.log->rows.size(), 1u);
}

TEST(OfferSearch, ALogFailureEndsTheSearchWithoutAHandOver) {
  ClientDesk d;
  d.log->failOnInsert = 2;
  d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)}), Item(u"b.zip", {Button(kSaveAs)})})));
  EXPECT_TRUE(d.saver->Batches().empty());
  EXPECT_EQ(d.log->rows.size(), 1u);  // the row written before stays
  EXPECT_TRUE(d.shared->receiveLock.try_lock());
  d.shared->receiveLock.unlock();
  EXPECT_EQ(d.sim.accessibility.ApartmentsJoined(), 1);
  EXPECT_EQ(d.sim.accessibility.ApartmentsLeft(), 1);
}

TEST(OfferSearch, AWindowWithoutAnAccessibleObjectEndsQuietly) {
  ClientDesk d;
  const HWnd chat = d.AddWindow(u"TXGuiFoundation", u"张三", {0, 0, 700, 600});
  d.Search(chat);
  EXPECT_TRUE(d.saver->Batches().empty());
  EXPECT_EQ(d.sim.accessibility.ApartmentsJoined(), 1);
  EXPECT_EQ(d.sim.accessibility.ApartmentsLeft(), 1);
  EXPECT_TRUE(d.shared->receiveLock.try_lock());
  d.shared->receiveLock.unlock();
}

TEST(OfferSearch, NothingFoundStartsNoSaveAndWaitsForNothing) {
  ClientDesk d;
  d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt")})));
  EXPECT_TRUE(d.saver->Batches().empty());
  EXPECT_EQ(d.sim.clock.ElapsedMs(), 0u);
}

TEST(OfferSearch, WaitsForTheSaveAtMost6000MsHoldingTheLock) {
  struct Case {
    const char* label;
    std::optional<std::uint64_t> saveEndsAfterMs;
    std::uint64_t searchEndsAtMs;
  };
  const std::vector<Case> cases = {
      {"save ends at once", 0, 0},
      {"save ends after 3 s", 3000, 3000},
      {"save still running", std::nullopt, 6000},
      {"save ends after the wait", 9000, 6000},
  };
  for (const auto& c : cases) {
    ClientDesk d;
    bool lockHeldWhileSaving = false;
    d.saver->finish = [&](std::function<void()> done) {
      if (!c.saveEndsAfterMs) return;
      if (*c.saveEndsAfterMs == 0) return done();
      d.sim.clock.Schedule(*c.saveEndsAfterMs, [&, done] {
        lockHeldWhileSaving = !d.shared->receiveLock.try_lock();
        if (!lockHeldWhileSaving) d.shared->receiveLock.unlock();
        done();
      });
    };
    d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)})})));
    EXPECT_EQ(d.sim.clock.ElapsedMs() / 10, c.searchEndsAtMs / 10) << c.label;
    if (c.saveEndsAfterMs && *c.saveEndsAfterMs > 0 && *c.saveEndsAfterMs < 6000) {
      EXPECT_TRUE(lockHeldWhileSaving) << c.label;
    }
    EXPECT_TRUE(d.shared->receiveLock.try_lock()) << c.label;
    d.shared->receiveLock.unlock();
    // A save that ends after the search gave up finds nothing of it gone.
    d.sim.clock.Advance(10000);
  }
}

TEST(OfferSearch, ASearchReadsTheConfigurationOfItsMoment) {
  ClientDesk d;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)})}));
  OfferSearchThread::Create(d.services, chat);
  d.shared->runConfiguration.PublishRun(u"E:\\new\\", u"<文件名>", {});
  d.sim.threads.RunAll();
  EXPECT_EQ(Utf8(d.Offers().at(0).targetFolder), "E:\\new\\");
}

// A chain of nested panes, depth deep, with an offer at its bottom.
Node Chain(int depth) {
  Node n = Item(u"deep.txt", {Button(kSaveAs)});
  for (int i = 1; i < depth; ++i) n = Pane(u"p", {n});
  return n;
}

TEST(OfferSearch, ATreeDeeperThanTheGuardIsNotFollowed) {
  struct Case {
    int depth;  // level of the item; its button one below
    std::size_t offers;
  };
  for (const auto& c : std::vector<Case>{{kMaxAccTreeDepth - 1, 1}, {kMaxAccTreeDepth, 0}, {kMaxAccTreeDepth + 20, 0}}) {
    ClientDesk d;
    d.Search(d.AddChat(u"张三", Pane(u"root", {Chain(c.depth)})));
    EXPECT_EQ(d.Offers().size(), c.offers) << c.depth;
  }
}

TEST(OfferSearch, ATreeThatLeadsBackIntoItselfEnds) {
  ClientDesk d;
  auto loop = Pane(u"loop", {Item(u"a.txt")});
  loop->children.push_back(loop);  // the client serves the pane as its own child
  d.Search(d.AddChat(u"张三", Pane(u"root", {loop})));
  EXPECT_TRUE(d.Offers().empty());
  loop->children.clear();  // frees the cycle
}

TEST(OfferSearch, ABranchingLoopOrALyingCountCostsABoundedNumberOfCalls) {
  // A pane served as two of its own children is 2^64 elements deep by depth
  // alone; a count of 2^31-1 on an object without an enumerator is as many
  // children by number. The offer met before either is still found.
  auto loop = Pane(u"loop", {Item(u"b.txt")});
  loop->children.push_back(loop);
  loop->children.push_back(loop);
  auto liar = Pane(u"liar", {Item(u"c.txt")});
  liar->hasEnumerator = false;
  liar->reportedChildCount = std::numeric_limits<std::int32_t>::max();
  for (const Node& odd : {loop, liar}) {
    ClientDesk d;
    d.Search(d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)}), odd})));
    ASSERT_EQ(d.Offers().size(), 1u);
    EXPECT_EQ(Utf8(d.Offers().at(0).offeredName), "a.txt");
    EXPECT_LE(d.sim.accessibility.Calls().Total(), 10 * kMaxAccWalkElements);
  }
  loop->children.clear();  // frees the cycle
}

// What the batch road compares its batch with: every offer the client shows,
// also one it cannot place; none when the walk could not see the whole window.
TEST(ListShownOffers, EveryOfferShownPlacedOrNotAndNoneForAWindowNotSeenWhole) {
  auto unplaced = Button(kSaveAs);
  unplaced->locationResult = kE_FAIL;
  ClientDesk d;
  RoleTextCache roleTexts;
  const HWnd chat = d.AddChat(u"张三", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)}), Item(u"b.txt", {unplaced}),
                                                       Item(u"c.txt", {Button(u"继续接收")})}));
  const auto shown = ListShownOffers(d.sim, roleTexts, chat);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, (std::vector<ShownOffer>{{kSaveAs, u"a.txt"}, {kSaveAs, u"b.txt"}, {u"继续接收", u"c.txt"}}));

  auto loop = Pane(u"loop", {Item(u"b.txt")});
  loop->children.push_back(loop);
  loop->children.push_back(loop);
  const HWnd endless = d.AddChat(u"李四", Pane(u"root", {Item(u"a.txt", {Button(kSaveAs)}), loop}));
  EXPECT_FALSE(ListShownOffers(d.sim, roleTexts, endless)) << "the walk ended at its budget";
  loop->children.clear();  // frees the cycle
  d.sim.desktop.DestroyWindow(chat);
  EXPECT_FALSE(ListShownOffers(d.sim, roleTexts, chat));
}

// Searches on real threads for several windows: one at a time, none lost.
TEST(OfferSearch, RealThreadsSearchOneAtATime) {
  struct RealThreads : IThreads {
    std::mutex mutex;
    std::vector<std::thread> threads;
    void Start(std::function<void()> body) override {
      std::lock_guard lock(mutex);
      threads.emplace_back(std::move(body));
    }
    void Synchronize(const std::function<void()>& fn) override { fn(); }
    void JoinAll() {
      std::lock_guard lock(mutex);
      for (auto& t : threads) t.join();
    }
  } threads;
  sim::SimPlatform base;
  Platform platform{base.desktop, base.desktop, base.clock, base.accessibility, base.processes,
                    base.files,   base.registry, base.shell, base.notices,       threads};
  ClientDesk d(&platform);
  // The desk's own sim is not the one the searches use; set the client up on base.
  base.processes.AddProcess(kClientPid, {kClientPath, false});
  sim::SimWindowSpec marker;
  marker.className = u"TXGuiFoundation";
  marker.title = u"qqexchangewnd_shortcut_prefix_777";
  marker.processId = kClientPid;
  base.desktop.SetForeground(base.desktop.CreateWindow(marker));

  std::mutex orderMutex;
  std::vector<std::thread::id> order;
  base.accessibility.Calls().SetBeforeCall([&](const char*) {
    std::lock_guard lock(orderMutex);
    if (order.empty() || order.back() != std::this_thread::get_id()) order.push_back(std::this_thread::get_id());
  });
  std::vector<std::thread> saves;
  std::mutex savesMutex;
  d.saver->finish = [&](std::function<void()> done) {
    std::lock_guard lock(savesMutex);
    saves.emplace_back(std::move(done));  // the save ends on its own thread
  };
  constexpr int kWindows = 4;
  for (int i = 0; i < kWindows; ++i) {
    sim::SimWindowSpec spec;
    spec.className = u"TXGuiFoundation";
    spec.title = u"客户" + IntToText(i);
    spec.processId = kClientPid;
    const HWnd chat = base.desktop.CreateWindow(spec);
    base.accessibility.SetTree(chat, Pane(u"root", {Pane(u"list", {Item(u"f" + IntToText(i) + u".txt", {Button(kSaveAs)})})}));
    ASSERT_TRUE(d.waiting->TryAdd(chat));
    OfferSearchThread::Create(d.services, chat);
  }
  threads.JoinAll();
  {
    std::lock_guard lock(savesMutex);
    for (auto& t : saves) t.join();
  }
  EXPECT_EQ(order.size(), static_cast<std::size_t>(kWindows));  // each walk's calls in one run
  const auto offers = d.Offers();
  ASSERT_EQ(offers.size(), static_cast<std::size_t>(kWindows));
  for (const auto& o : offers) EXPECT_EQ(Utf8(o.qq), "777");
  EXPECT_EQ(d.waiting->Count(), 0u);
  EXPECT_EQ(base.accessibility.ApartmentsLeft(), kWindows);
}

}  // namespace
}  // namespace quorvel
