// The completion watcher in virtual time: when a saved file counts as
// received, what is marked and answered, and that an older file standing at
// the target is never taken for the received one.
#include <gtest/gtest.h>

#include "FakeSaveClient.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/watching/CompletionWatcher.h"
#include "core/watching/ReplySender.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using sim::SimEvent;
using sim::SimPlatform;
using test::SaveRig;

constexpr char16_t kTarget[] = u"D:\\Files\\a.txt";
constexpr char16_t kTemp[] = u"D:\\Files\\a.tmp";

constexpr std::uint32_t kClientProcess = 7;

struct WatchFixture {
  SimPlatform s;
  SaveRig rig{s};
  HWnd chat = 0;

  WatchFixture() {
    sim::SimWindowSpec spec;
    spec.className = qq::kWindowClass;
    spec.title = u"张三";
    spec.processId = kClientProcess;
    chat = s.desktop.CreateWindow(spec);
    ReplySettings reply;
    reply.replyOnReceived = reply.replyOnFailure = true;
    reply.receivedReply = u"接收文件完成:\r\n<文件名>";
    reply.failedReply = u"失败:<文件名>";
    rig.PublishReply(reply);
  }

  Offer Record(const Text& target, std::int32_t id = 42, const Text& name = u"a.txt") {
    Offer r;
    r.chatWindow = chat;
    r.id = id;
    r.offeredName = name;
    r.nick = u" 张三 ";
    r.saveName = target;
    return r;
  }

  void Watch(const Offer& record, TargetBefore before = std::nullopt) {
    CompletionWatcher::Create(rig.services, rig.shared->runConfiguration.Get(), record, std::move(before));
    s.threads.RunAll();
  }

  // Everything typed into the chat, characters only, line breaks as "\n".
  Text Typed() {
    Text out;
    for (const auto& e : s.desktop.Events()) {
      if (e.kind == SimEvent::Kind::KeyEvent || e.message.window != chat) continue;
      // A line break arrives as the characters CR LF.
      if (e.message.msg == win::WM_IME_CHAR && e.message.wParam != u'\r')
        out.push_back(static_cast<char16_t>(e.message.wParam));
    }
    return out;
  }
  Text Reply(const Text& body) { return body + u"\n" + kReplyFooter; }
  // When the reply began, in ms after the watcher started: the moment of decision.
  std::uint32_t DecidedAtMs() {
    for (const auto& e : s.desktop.Events())
      if (e.kind == SimEvent::Kind::Sent && e.message.msg == win::WM_IME_CHAR) return e.tick - startTick;
    return 0;
  }

  // The moment of decision where no reply can be typed (a closed chat): the
  // services given, which note when the records were first refreshed.
  std::shared_ptr<const SaveServices> Timed(const std::shared_ptr<const SaveServices>& base) {
    SaveServices timed = *base;
    timed.refreshRecords = [this] {
      if (!refreshedAtMs) refreshedAtMs = s.clock.GetTickCount() - startTick;
    };
    return std::make_shared<const SaveServices>(std::move(timed));
  }
  // Without replies, which are typed before the refresh and would move it.
  void WatchTimed(const Offer& record, TargetBefore before = std::nullopt,
                  const std::shared_ptr<const SaveServices>& base = nullptr) {
    rig.PublishReply(ReplySettings{});
    CompletionWatcher::Create(Timed(base ? base : rig.services), rig.shared->runConfiguration.Get(), record,
                              std::move(before));
    s.threads.RunAll();
  }
  std::optional<std::uint32_t> refreshedAtMs;

  // The user closes the chat window: it lists nothing any more.
  void CloseChat(const Text& name) {
    s.desktop.DestroyWindow(chat);
    rig.Show(name, false);
  }
  bool AllMarked(const Text& folder, const std::vector<Text>& files) {
    for (const Text& name : files)
      if (!s.fileOrigin.MarkOf(folder + u"\\" + name)) return false;
    return true;
  }

  std::uint32_t startTick = s.clock.GetTickCount();
};

// As the client fills a folder: the folder first, then each file in turn
// through its temporary file (tempMs), then a pause (gapMs) before the next;
// a file named as a temporary file is its own temporary file. Each change
// also changes the folder's last-write time, as the file system does.
void FillFolderInTurn(WatchFixture& f, const Text& folder, const std::vector<Text>& files, std::uint64_t fromMs,
                      std::uint64_t tempMs, std::uint64_t gapMs) {
  f.s.clock.Schedule(fromMs, [&f, folder] { f.s.files.AddDirectory(folder); });
  std::uint64_t at = fromMs;
  for (const Text& name : files) {
    const Text file = folder + u"\\" + name;
    const Text temp = TransferTempName(file);
    f.s.clock.Schedule(at, [&f, folder, temp, at] {
      f.s.files.AddFile(temp, "part");
      f.s.files.SetFileTime(folder, static_cast<std::int64_t>(at));
    });
    f.s.clock.Schedule(at + tempMs, [&f, folder, file, temp, at, tempMs] {
      f.s.files.DeleteFile(temp);
      f.s.files.AddFile(file, "the whole file");
      f.s.files.SetFileTime(folder, static_cast<std::int64_t>(at + tempMs));
    });
    at += tempMs + gapMs;
  }
}

TEST(CompletionWatcher, FileThatArrivesWhileShownIsReceivedMarkedAndAnswered) {
  WatchFixture f;
  f.rig.Show(u"a.txt", true);
  f.s.files.AddFile(kTemp, "part");
  f.s.clock.Schedule(7000, [&] {
    f.s.files.DeleteFile(kTemp);
    f.s.files.AddFile(kTarget, "whole");
    f.rig.Show(u"a.txt", false);
  });
  f.Watch(f.Record(kTarget));

  EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42});
  EXPECT_EQ(f.Typed(), f.Reply(u"接收文件完成:\na.txt"));
  EXPECT_EQ(f.rig.Refreshes(), 1);
  EXPECT_EQ(f.s.threads.Synchronized(), 1);  // on the main thread, waited for
  // Looks at 1 s, 4 s and 7 s; the third finds the file.
  EXPECT_EQ(f.rig.Searches(), 2);
  EXPECT_EQ(f.s.accessibility.ApartmentsJoined(), 1);
  EXPECT_EQ(f.s.accessibility.ApartmentsLeft(), 1);
}

TEST(CompletionWatcher, FileAlreadyThereAfterTheFirstSecondNeedsNoSearch) {
  WatchFixture f;
  f.s.clock.Schedule(600, [&] { f.s.files.AddFile(kTarget, "x"); });
  f.Watch(f.Record(kTarget));
  EXPECT_EQ(f.rig.Searches(), 0);
  EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42});
}

TEST(CompletionWatcher, FileNeverCreatedFailsAfterOneSearchAndStillRefreshes) {
  WatchFixture f;
  f.Watch(f.Record(kTarget));
  // The settling second, then the grace for a temporary file to appear.
  EXPECT_EQ(f.DecidedAtMs(), 1000u + kWatchTempGraceMs);
  EXPECT_EQ(f.rig.Searches(), 1);
  EXPECT_TRUE(f.rig.log->Received().empty());
  EXPECT_EQ(f.Typed(), f.Reply(u"失败:a.txt"));
  EXPECT_EQ(f.rig.Refreshes(), 1);
}

// A temporary file that stands tells that the transfer is not over, listed
// or not (a merged chat window that shows another contact's tab lists none
// of this one's transfers): it is waited on as a listed transfer is, until the
// file stands whole, the client removes the partial file of a transfer that
// failed, or nothing grew for the stall limit.
TEST(CompletionWatcher, AnUnlistedTransferIsWaitedOnWhileItsTemporaryFileStands) {
  enum class End { Arrives, PartialRemoved, Never };
  struct Case {
    const char* label;
    End end;
    std::uint64_t endsAfterMs;  // after the watcher started
    bool received;
    std::uint32_t elapsedMs;
  };
  const std::vector<Case> cases = {
      {"finishes during the grace", End::Arrives, 2500, true, 2500},
      {"finishes after a twenty-minute stall", End::Arrives, 20 * 60000, true, 20 * 60000},
      {"the client removes the partial file", End::PartialRemoved, 10 * 60000, false,
       10 * 60000 + kWatchTempGraceMs},
      {"stands still for ever", End::Never, 0, false, 1000 + kWatchStalledLimitMs},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.s.files.AddFile(kTemp, "part");
    if (c.end != End::Never)
      f.s.clock.Schedule(c.endsAfterMs, [&] {
        f.s.files.DeleteFile(kTemp);
        if (c.end == End::Arrives) f.s.files.AddFile(kTarget, "whole");
      });
    f.Watch(f.Record(kTarget));
    EXPECT_EQ(f.rig.log->Received().size(), c.received ? 1u : 0u) << c.label;
    EXPECT_EQ(f.Typed(), f.Reply(c.received ? u"接收文件完成:\na.txt" : u"失败:a.txt")) << c.label;
    EXPECT_EQ(f.DecidedAtMs(), c.elapsedMs) << c.label;
  }
}

TEST(CompletionWatcher, EitherKindAtTheTargetCountsAsReceived) {
  struct Case {
    const char* label;
    Text target;
    bool makeFolder;  // else a file
  };
  const std::vector<Case> cases = {
      {"folder target, folder arrives", u"D:\\Files\\Photos", true},
      {"folder target, a file arrives", u"D:\\Files\\Photos", false},
      {"file target, a folder arrives", kTarget, true},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.rig.Show(u"Photos", true);
    f.s.clock.Schedule(2500, [&] {
      if (c.makeFolder)
        f.s.files.AddDirectory(c.target);
      else
        f.s.files.AddFile(c.target, "x");
      f.rig.Show(u"Photos", false);
    });
    f.Watch(f.Record(c.target, 42, u"Photos"));
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << c.label;
  }
}

TEST(CompletionWatcher, FolderTargetPollsEverySecondAndWaitsOneMoreBeforeFailing) {
  WatchFixture f;
  f.rig.Show(u"Photos", true);
  f.s.clock.Schedule(3500, [&] { f.rig.Show(u"Photos", false); });
  f.Watch(f.Record(u"D:\\Files\\Photos", 42, u"Photos"));
  // Looks at 1, 2, 3 and 4 s; the last no longer finds the transfer.
  EXPECT_EQ(f.rig.Searches(), 4);
  EXPECT_EQ(f.DecidedAtMs(), 5000u);
  EXPECT_TRUE(f.rig.log->Received().empty());
}

// Without a search of its own the watcher asks the chat window's accessible
// tree, from the apartment it joined for its run.
TEST(CompletionWatcher, TransferListingIsReadFromTheChatWindowsAccessibleTree) {
  WatchFixture f;
  auto services = std::make_shared<const SaveServices>(SaveServices{f.s, f.rig.shared, f.rig.log, nullptr, nullptr});
  auto transfers = sim::SimAccNode::Object(win::ROLE_SYSTEM_LIST, u"传输",
                                           {sim::SimAccNode::Simple(win::ROLE_SYSTEM_STATICTEXT, u"a.txt")});
  f.s.accessibility.SetTree(f.chat, sim::SimAccNode::Object(20, u"张三", {transfers}));
  f.s.clock.Schedule(5000, [&] { transfers->children.clear(); });
  CompletionWatcher::Create(services, f.rig.shared->runConfiguration.Get(), f.Record(kTarget), std::nullopt);
  f.s.threads.RunAll();
  // Listed at 1 s and 4 s, gone at 7 s: nothing arrived within the grace.
  EXPECT_EQ(f.DecidedAtMs(), 7000u + kWatchTempGraceMs);
  EXPECT_EQ(f.Typed(), f.Reply(u"失败:a.txt"));
  EXPECT_EQ(f.s.accessibility.ApartmentsJoined(), 1);
}

// Every transfer of a chat is decided from one walk of it a look, however
// many there are, and all of them on one thread.
TEST(CompletionWatcher, ManyTransfersInTwoChatsCostOneWalkPerChatALook) {
  WatchFixture f;
  f.rig.PublishReply(ReplySettings{});  // replies are typed one at a time, and would space the looks out
  sim::SimWindowSpec spec;
  spec.className = qq::kWindowClass;
  spec.title = u"李四";
  const HWnd other = f.s.desktop.CreateWindow(spec);
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    const Text name = u"f" + IntToText(i) + u".txt";
    const Text target = u"D:\\Files\\" + name;
    f.rig.Show(name, true);
    // Half of them arrive after 5 s, the rest after 11 s.
    f.s.clock.Schedule(i % 2 ? 11000 : 5000, [&f, name, target] {
      f.s.files.AddFile(target, "whole");
      f.rig.Show(name, false);
    });
    Offer record = f.Record(target, 100 + i, name);
    if (i >= kFiles / 2) record.chatWindow = other;
    CompletionWatcher::Create(f.rig.services, f.rig.shared->runConfiguration.Get(), record, std::nullopt);
  }
  EXPECT_EQ(f.s.threads.Pending(), 1) << "one watcher thread";
  EXPECT_EQ(f.rig.Watched(), static_cast<std::size_t>(kFiles));
  f.s.threads.RunAll();
  EXPECT_EQ(f.rig.log->Received().size(), static_cast<std::size_t>(kFiles));
  // Looks at 1, 4, 7 and 10 s walk each chat (the look at 13 s finds every
  // file on disk first): 4 walks a chat, where a watcher per file took 4 each.
  EXPECT_EQ(f.rig.Searches(), 2 * 4);
  EXPECT_EQ(f.rig.Watched(), 0u);
  EXPECT_LE(f.rig.Refreshes(), 4) << "one refresh per look that decided files";
}

TEST(CompletionWatcher, TheClientsErrorBoxFailsTheTransferItNamesNotTheFirstOfTheChat) {
  // A batch hands several transfers of one chat over at once; the client
  // could not write one of them and says which. Of two names the box holds
  // ("b.txt" lies inside "xb.txt"), the longer is the one it names.
  WatchFixture f;
  f.rig.PublishReply(ReplySettings{});
  auto ledger = std::make_shared<OfferLedger>();
  const std::vector<Text> names = {u"a.txt", u"b.txt", u"xb.txt"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    Offer record = f.Record(u"D:\\Files\\" + names[i], static_cast<std::int32_t>(i + 1), names[i]);
    record.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, names[i], 0});
    record.ticket->Saved();
    f.rig.Show(names[i], true);
    f.s.clock.Schedule(3000, [&f, name = names[i], target = record.saveName] {
      if (name != u"xb.txt") f.s.files.AddFile(target, "whole");
      f.rig.Show(name, false);
    });
    CompletionWatcher::Create(f.rig.services, f.rig.shared->runConfiguration.Get(), record, std::nullopt);
  }
  f.s.clock.Schedule(500, [&f] {
    test::ShowClientErrorBox(f.s, f.chat, u"磁盘空间不足，文件“xb.txt”接收失败。", kClientProcess);
  });
  f.s.threads.RunAll();
  EXPECT_EQ(f.rig.log->Received(), (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(f.rig.log->Failures().size(), 1u);
  EXPECT_EQ(f.rig.log->Failures()[0].id, 3);
  EXPECT_EQ(f.rig.log->Failures()[0].reason, u"QQ报告错误：磁盘空间不足，文件“xb.txt”接收失败。");
}

// A transfer the client lists for ever, with nothing growing at its target,
// is given up after the stall limit and frees its target; one whose
// temporary file still grows is not.
TEST(CompletionWatcher, ATransferListedForEverIsGivenUpOnceNothingGrowsAndFreesItsTarget) {
  struct Case {
    const char* label;
    bool grows;  // the temporary file grows every ten minutes, the file arrives after two hours
  };
  for (const Case c : {Case{"stalled", false}, Case{"slow but growing", true}}) {
    WatchFixture f;
    auto ledger = std::make_shared<OfferLedger>();
    Offer record = f.Record(kTarget);
    record.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, u"a.txt", 0});
    record.ticket->Saved();
    f.rig.Show(u"a.txt", true);
    f.s.files.AddFile(kTemp, "p");
    if (c.grows) {
      for (int minutes = 10; minutes < 120; minutes += 10)
        f.s.clock.Schedule(minutes * 60000ull, [&f, minutes] { f.s.files.AddFile(kTemp, std::string(minutes, 'p')); });
      f.s.clock.Schedule(120 * 60000ull, [&f] {
        f.s.files.DeleteFile(kTemp);
        f.s.files.AddFile(kTarget, "whole");
        f.rig.Show(u"a.txt", false);
      });
    }
    CompletionWatcher::Create(f.rig.services, f.rig.shared->runConfiguration.Get(), record,
                            std::nullopt, ClaimArrival(*f.rig.services->claims, kTarget));
    EXPECT_TRUE(f.rig.services->claims->IsClaimed(kTarget));
    f.s.threads.RunAll();
    EXPECT_FALSE(f.rig.services->claims->IsClaimed(kTarget)) << c.label;
    if (c.grows) {
      EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << c.label;
      EXPECT_TRUE(f.rig.log->Failures().empty()) << c.label;
    } else {
      EXPECT_EQ(f.rig.log->Failures(),
                (std::vector<test::FakeTargetLog::Failure>{{42, 1, true, u"传输长时间没有进展"}}));
      EXPECT_EQ(f.DecidedAtMs(), 1000u + kWatchStalledLimitMs);
      EXPECT_EQ(record.ticket->CurrentStage(), OfferTicket::Stage::GivenUp);
    }
  }
}

// A transfer ends when the client ends it: not while its temporary file still
// grows after the chat stopped listing it (the chat window was closed), and a
// folder, which the client creates first and fills afterwards, not before
// the chat stops listing it and no temporary file stands in it.
TEST(CompletionWatcher, ATransferEndsWhenTheClientEndsItNotWhenItsNameOrFolderFirstChanges) {
  constexpr char16_t kFolder[] = u"D:\\Files\\Photos";
  struct Case {
    const char* label;
    Text name;
    std::function<void(WatchFixture&)> client;
    bool received;
    std::uint32_t decidedAtMs;
  };
  const auto growTemp = [](WatchFixture& f, std::uint64_t untilMs) {
    for (std::uint64_t at = 2000; at <= untilMs; at += 2000)
      f.s.clock.Schedule(at, [&f, at] { f.s.files.AddFile(kTemp, std::string(at / 100, 'p')); });
  };
  const auto fillFolder = [kFolder](WatchFixture& f, std::uint64_t untilMs) {
    f.s.clock.Schedule(1500, [&f, kFolder] { f.s.files.AddDirectory(kFolder); });
    int file = 0;
    for (std::uint64_t at = 1500; at < untilMs; at += 1000, ++file) {
      const Text part = Text(kFolder) + u"\\" + IntToText(file);
      f.s.clock.Schedule(at, [&f, part] { f.s.files.AddFile(part + u".tmp", "part"); });
      f.s.clock.Schedule(at + 900, [&f, part] {
        f.s.files.DeleteFile(part + u".tmp");
        f.s.files.AddFile(part + u".jpg", "whole");
      });
    }
  };
  const std::vector<Case> cases = {
      {"file, chat closed, the temporary file grows on", u"a.txt",
       [&](WatchFixture& f) {
         f.s.files.AddFile(kTemp, "p");
         f.s.clock.Schedule(1500, [&f] { f.rig.Show(u"a.txt", false); });
         growTemp(f, 10000);
         f.s.clock.Schedule(12000, [&f] {
           f.s.files.DeleteFile(kTemp);
           f.s.files.AddFile(kTarget, "whole");
         });
       },
       true, 12000},
      {"file, chat closed, the temporary file stops growing", u"a.txt",
       [&](WatchFixture& f) {
         f.s.files.AddFile(kTemp, "p");
         f.s.clock.Schedule(1500, [&f] { f.rig.Show(u"a.txt", false); });
         growTemp(f, 6000);
       },
       false, 6000 + kWatchStalledLimitMs},
      {"folder filled while listed", u"Photos",
       [&](WatchFixture& f) {
         fillFolder(f, 6000);
         f.s.clock.Schedule(6500, [&f] { f.rig.Show(u"Photos", false); });
       },
       true, 8000},
      {"folder filled after its chat was closed", u"Photos",
       [&](WatchFixture& f) {
         fillFolder(f, 6000);
         f.s.clock.Schedule(2500, [&f] { f.rig.Show(u"Photos", false); });
       },
       true, 7400},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.rig.Show(c.name, true);
    c.client(f);
    Offer record = f.Record(c.name == u"Photos" ? Text(kFolder) : Text(kTarget), 42, c.name);
    if (c.name == u"Photos") record.kind = OfferKind::Folder;
    f.Watch(record);
    EXPECT_EQ(f.rig.log->Received().size(), c.received ? 1u : 0u) << c.label;
    EXPECT_EQ(f.DecidedAtMs(), c.decidedAtMs) << c.label;
  }
}

// Only the client's own transfer keeps a folder waiting: a file of the
// sender's named like a temporary file that no longer grows is received with
// the folder, and marked.
TEST(CompletionWatcher, AFolderHoldingTheSendersOwnTmpFilesIsReceivedWhole) {
  const Text folder = u"D:\\Files\\Photos";
  struct Case {
    const char* label;
    std::vector<Text> files;
    bool closeChat;  // else the chat stops listing the transfer once it ends
    std::uint32_t decidedAtMs;
  };
  const std::vector<Case> cases = {
      // Written by 3.4 s, unlisted at the look at 5 s, then the grace.
      {"an editor's lock file", {u"报告.docx", u"~WRL0001.tmp"}, false, 5000 + kWatchTempGraceMs},
      {"a cache file in a subfolder", {u"a.jpg", u"缓存\\cache.tmp"}, false, 5000 + kWatchTempGraceMs},
      {"the chat closed after the transfer", {u"报告.docx", u"~WRL0001.tmp"}, true,
       5000 + kWatchClosedChatFolderQuietMs},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.rig.Show(u"Photos", true);
    FillFolderInTurn(f, folder, c.files, 1500, 900, 100);
    f.s.clock.Schedule(4500, [&f, &c] {
      if (c.closeChat)
        f.CloseChat(u"Photos");
      else
        f.rig.Show(u"Photos", false);
    });
    Offer record = f.Record(folder, 42, u"Photos");
    record.kind = OfferKind::Folder;
    f.WatchTimed(record);
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << c.label;
    EXPECT_TRUE(f.rig.log->Failures().empty()) << c.label;
    EXPECT_EQ(f.refreshedAtMs, std::optional<std::uint32_t>(c.decidedAtMs)) << c.label;
    EXPECT_TRUE(f.AllMarked(folder, c.files)) << c.label;
  }
}

// A file offered under a temporary file's name stands at its target while the
// client writes it: it counts once the chat no longer lists it and it stood
// still for the grace.
TEST(CompletionWatcher, AFileOfferedAsTmpIsReceivedOnceTheClientHasFinishedIt) {
  const Text target = u"D:\\Files\\x.tmp";
  struct Case {
    const char* label;
    std::uint64_t writtenUntilMs;
    std::function<void(WatchFixture&)> chat;
    std::uint32_t decidedAtMs;
  };
  const std::vector<Case> cases = {
      // Looks at 1, 4 and 7 s; the last no longer finds it.
      {"listed while written", 6000, [](WatchFixture& f) { f.s.clock.Schedule(6200, [&f] { f.rig.Show(u"x.tmp", false); }); },
       7000 + kWatchTempGraceMs},
      {"its chat closed while written", 8000, [](WatchFixture& f) { f.s.clock.Schedule(2000, [&f] { f.CloseChat(u"x.tmp"); }); },
       8000 + kWatchTempGraceMs},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.rig.Show(u"x.tmp", true);
    f.s.files.AddFile(target, "p");
    for (std::uint64_t at = 500; at <= c.writtenUntilMs; at += 500)
      f.s.clock.Schedule(at, [&f, target, at] { f.s.files.AddFile(target, std::string(at / 100, 'p')); });
    c.chat(f);
    f.WatchTimed(f.Record(target, 42, u"x.tmp"));
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << c.label;
    EXPECT_EQ(f.refreshedAtMs, std::optional<std::uint32_t>(c.decidedAtMs)) << c.label;
  }
}

// With its chat window closed, or unreadable, nothing tells whether the
// client still fills a folder: it counts only after a long quiet, so a pause
// between two files does not end it.
TEST(CompletionWatcher, AFolderFilledWhileItsChatIsClosedCountsOnlyAfterALongQuiet) {
  const Text folder = u"D:\\Files\\Photos";
  const std::vector<Text> files = {u"1.jpg", u"2.jpg", u"3.jpg"};
  struct Case {
    const char* label;
    std::uint64_t gapMs;  // between one file standing and the next one's temporary file
    bool unreadable;      // the chat window stands but its accessible tree cannot be had; else it is closed
    std::uint32_t lastStandsMs;
  };
  const std::vector<Case> cases = {
      {"closed, pauses of 1.5 s", 1500, false, 7200},
      {"closed, pauses of 4 s", 4000, false, 12200},
      {"unreadable, pauses of 1.5 s", 1500, true, 7200},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    std::shared_ptr<const SaveServices> services;
    if (c.unreadable)
      services = std::make_shared<const SaveServices>(SaveServices{f.s, f.rig.shared, f.rig.log, nullptr, nullptr});
    else
      f.s.clock.Schedule(1800, [&f] { f.CloseChat(u"Photos"); });
    f.rig.Show(u"Photos", true);
    FillFolderInTurn(f, folder, files, 1500, 900, c.gapMs);
    Offer record = f.Record(folder, 42, u"Photos");
    record.kind = OfferKind::Folder;
    f.WatchTimed(record, std::nullopt, services);
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << c.label;
    EXPECT_EQ(f.refreshedAtMs, std::optional<std::uint32_t>(c.lastStandsMs + kWatchClosedChatFolderQuietMs)) << c.label;
    EXPECT_TRUE(f.AllMarked(folder, files)) << c.label;
  }
}

// The chat may stop listing a file, or be closed, before the client made its
// temporary file: it gets the grace to appear.
TEST(CompletionWatcher, AFileWithNoTemporaryFileYetGetsTheGraceOnceUnlisted) {
  for (const bool closed : {false, true}) {
    WatchFixture f;
    if (closed) f.s.clock.Schedule(500, [&f] { f.CloseChat(u"a.txt"); });
    f.s.clock.Schedule(2500, [&f] { f.s.files.AddFile(kTemp, "p"); });
    f.s.clock.Schedule(3500, [&f] { f.s.files.AddFile(kTemp, "pp"); });
    f.s.clock.Schedule(4500, [&f] {
      f.s.files.DeleteFile(kTemp);
      f.s.files.AddFile(kTarget, "whole");
    });
    f.WatchTimed(f.Record(kTarget));
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << closed;
    EXPECT_TRUE(f.rig.log->Failures().empty()) << closed;
    EXPECT_EQ(f.refreshedAtMs, std::optional<std::uint32_t>(4500)) << closed;
  }
}

// A batch's or a resumed transfer's kind is not told by a dialog: a folder
// whose name has a dot is a folder once one stands at its target, and is
// received when the client has filled it.
TEST(CompletionWatcher, AFolderWhoseNameHasADotIsWatchedAsAFolder) {
  const Text folder = u"D:\\Files\\照片.2024";
  for (const bool resumed : {false, true}) {
    WatchFixture f;
    TargetBefore before;
    if (resumed) {
      f.s.files.AddFile(folder + u"\\0.jpg", "an earlier file");
      f.s.files.SetFileTime(folder, 1);
      before = ReadTargetBefore(f.s, folder);
    }
    f.rig.Show(u"照片.2024", true);
    const std::vector<Text> files = {u"1.jpg", u"2.jpg", u"3.jpg"};
    FillFolderInTurn(f, folder, files, 1500, 900, 100);
    // The chat stops listing it while its files are still written.
    f.s.clock.Schedule(2800, [&f] { f.rig.Show(u"照片.2024", false); });
    f.WatchTimed(f.Record(folder, 42, u"照片.2024"), before);
    EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42}) << resumed;
    // The last file stands at 4.4 s, then a look's quiet.
    EXPECT_EQ(f.refreshedAtMs, std::optional<std::uint32_t>(4400 + kWatchFolderPollMs)) << resumed;
    EXPECT_TRUE(f.AllMarked(folder, files)) << resumed;
  }
}

// The client's error box is read whenever the watcher looks at a chat, and
// decides the transfer whose whole offered name it holds; the boxes the save
// stage read are decided the same way. A box naming none decides the chat's
// transfer only when that is its only one and nothing of it was written; it
// is closed all the same.
TEST(CompletionWatcher, TheClientsBoxesAreMatchedToTheTransferTheyNameAndNeverLeftOpen) {
  const Text aboutB = u"磁盘空间不足，文件“b.txt”接收失败。";
  const Text aboutXb = u"磁盘空间不足，文件“xb.txt”接收失败。";
  const Text aboutZ = u"磁盘空间不足，文件“z.txt”接收失败。";
  const Text unnamed = u"文件接收失败，请重试。";
  struct Case {
    const char* label;
    std::vector<Text> names;  // ids 1, 2, ...
    bool written;             // their temporary files stand from the start
    std::uint64_t boxAtMs;
    Text said;
    bool noted;                    // read by the save stage, else shown for the chat
    std::optional<std::int32_t> refused;  // the transfer decided by the box
    // The run's other offers of the chat: one the save stage has in hand,
    // one it is done with (known, not watched).
    Text inHand = {};
    Text known = {};
    bool readBeforeHandOver = false;  // noted: read before the transfers were handed over
  };
  const std::vector<Case> cases = {
      {"a late box names a transfer being written", {u"a.txt", u"b.txt"}, true, 2500, aboutB, false, 2},
      {"a name inside the named one", {u"b.txt", u"c.txt"}, false, 500, aboutXb, false, std::nullopt},
      {"naming none, the only transfer wrote nothing", {u"a.txt"}, false, 2500, unnamed, false, 1},
      {"naming none, two transfers", {u"a.txt", u"b.txt"}, false, 500, unnamed, false, std::nullopt},
      {"naming none, the only transfer is written", {u"a.txt"}, true, 2500, unnamed, false, std::nullopt},
      {"read by the save stage, naming a transfer", {u"a.txt", u"b.txt"}, true, 2500, aboutB, true, 2},
      {"read by the save stage, naming none watched", {u"a.txt", u"b.txt"}, true, 2500, aboutZ, true, std::nullopt},
      {"read by the save stage before this try was handed over", {u"a.txt", u"b.txt"}, false, 2500, aboutB, true,
       std::nullopt, {}, {}, true},
      {"the save stage works in the chat: its box is left to it", {u"b.txt"}, false, 2500, aboutB, false,
       std::nullopt, u"c.txt"},
      {"naming an offer of the chat not watched, the only transfer wrote nothing", {u"a.txt"}, false, 2500, aboutZ,
       false, std::nullopt, {}, u"z.txt"},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.rig.PublishReply(ReplySettings{});
    auto ledger = std::make_shared<OfferLedger>();
    const auto run = f.rig.shared->runConfiguration.Get()->offers;
    // The save stage holds its ticket while it works in the chat.
    const auto held = c.inHand.empty() ? nullptr : run->Admit({f.chat, qq::kActionSaveAs, c.inHand, 0});
    if (!c.known.empty()) run->Admit({f.chat, qq::kActionSaveAs, c.known, 0})->BatchEnded();
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const auto id = static_cast<std::int32_t>(i + 1);
      const Text target = u"D:\\Files\\" + c.names[i];
      Offer record = f.Record(target, id, c.names[i]);
      record.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, c.names[i], 0});
      record.ticket->Saved();
      f.rig.Show(c.names[i], true);
      if (c.written) f.s.files.AddFile(TransferTempName(target), "part");
      // All but the refused one arrive.
      if (c.refused != id)
        f.s.clock.Schedule(8000, [&f, name = c.names[i], target] {
          f.s.files.DeleteFile(TransferTempName(target));
          f.s.files.AddFile(target, "whole");
          f.rig.Show(name, false);
        });
      CompletionWatcher::Create(f.rig.services, f.rig.shared->runConfiguration.Get(), record, std::nullopt);
    }
    HWnd box = 0;
    f.s.clock.Schedule(c.boxAtMs, [&f, &c, &box] {
      if (c.noted)
        f.rig.services->transfers->NoteClientBox(f.chat, c.said, c.readBeforeHandOver ? f.startTick - 1 : f.s.clock.GetTickCount());
      else
        box = test::ShowClientErrorBox(f.s, f.chat, c.said, kClientProcess);
    });
    f.s.threads.RunAll();
    std::vector<std::int32_t> received;
    for (std::size_t i = 0; i < c.names.size(); ++i)
      if (c.refused != static_cast<std::int32_t>(i + 1)) received.push_back(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(f.rig.log->Received(), received) << c.label;
    if (c.refused) {
      ASSERT_EQ(f.rig.log->Failures().size(), 1u) << c.label;
      EXPECT_EQ(f.rig.log->Failures()[0].id, *c.refused) << c.label;
      EXPECT_EQ(f.rig.log->Failures()[0].reason, u"QQ报告错误：" + c.said) << c.label;
    } else {
      EXPECT_TRUE(f.rig.log->Failures().empty()) << c.label;
    }
    if (!c.noted) {
      // Left to the save stage, which reads it before its next click.
      EXPECT_EQ(f.s.desktop.IsWindow(box), !c.inHand.empty()) << c.label;
    }
    EXPECT_TRUE(f.rig.services->transfers->TakeClientBoxes().empty()) << c.label;
  }
}

// One watcher serves every chat: a chat that stops answering while it lists
// its transfer is not asked (its transfer is kept, undecided and not failed),
// and another chat's transfer is decided meanwhile.
TEST(CompletionWatcher, AHungChatKeepsItsTransferWhileAnotherChatsIsDecided) {
  WatchFixture f;
  f.rig.PublishReply(ReplySettings{});
  sim::SimWindowSpec spec;
  spec.className = qq::kWindowClass;
  spec.title = u"李四";
  spec.processId = kClientProcess;
  const HWnd other = f.s.desktop.CreateWindow(spec);
  const Text hungTarget = u"D:\\Files\\hung.txt";
  const Text otherTarget = u"D:\\Files\\b.txt";
  // The hung chat's transfer is not in the listing the test serves: asking
  // for it would take it as ended and fail it.
  f.s.desktop.SetAnswering(f.chat, false);
  f.rig.Show(u"b.txt", true);
  std::vector<std::int32_t> receivedWhileHung;
  f.s.clock.Schedule(5000, [&f, otherTarget] {
    f.s.files.AddFile(otherTarget, "whole");
    f.rig.Show(u"b.txt", false);
  });
  f.s.clock.Schedule(20000, [&f, hungTarget, &receivedWhileHung] {
    receivedWhileHung = f.rig.log->Received();
    f.s.files.AddFile(hungTarget, "whole");
    f.s.desktop.SetAnswering(f.chat, true);
  });
  auto ledger = std::make_shared<OfferLedger>();
  Offer hung = f.Record(hungTarget, 1, u"hung.txt");
  hung.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, u"hung.txt", 0});
  hung.ticket->Saved();
  Offer decided = f.Record(otherTarget, 2, u"b.txt");
  decided.chatWindow = other;
  CompletionWatcher::Create(f.rig.services, f.rig.shared->runConfiguration.Get(), hung, std::nullopt);
  CompletionWatcher::Create(f.rig.services, f.rig.shared->runConfiguration.Get(), decided, std::nullopt);
  f.s.threads.RunAll();
  EXPECT_EQ(receivedWhileHung, std::vector<std::int32_t>{2});
  EXPECT_EQ(f.rig.log->Received(), (std::vector<std::int32_t>{2, 1}));
  EXPECT_TRUE(f.rig.log->Failures().empty());
  EXPECT_EQ(f.rig.Watched(), 0u);
}

TEST(CompletionWatcher, BlankTargetEndsWithoutAnyEffect) {
  WatchFixture f;
  f.Watch(f.Record(u" \t"));
  EXPECT_EQ(f.rig.Searches(), 0);
  EXPECT_EQ(f.rig.Refreshes(), 0);
  EXPECT_TRUE(f.Typed().empty());
  EXPECT_TRUE(f.rig.log->Received().empty());
}

TEST(CompletionWatcher, RowZeroIsNotMarkedButStillAnswered) {
  WatchFixture f;
  f.s.files.AddFile(kTarget, "x");
  f.Watch(f.Record(kTarget, 0));
  EXPECT_TRUE(f.rig.log->Received().empty());
  EXPECT_EQ(f.Typed(), f.Reply(u"接收文件完成:\na.txt"));
  EXPECT_EQ(f.rig.Refreshes(), 1);
}

// The sender hears how an offer ended once: the first outcome is told, and
// neither a later failed try nor a later round that receives it is.
TEST(CompletionWatcher, TheSenderHearsOneOutcomePerOfferThroughItsTries) {
  struct Case {
    const char* label;
    std::vector<bool> arrives;  // each try in turn: the file arrives, or nothing is written
    Text typed;                 // every reply of all the tries
  };
  const std::vector<Case> cases = {
      {"received at once", {true}, u"接收文件完成:\na.txt"},
      {"a failed try, then received", {false, true}, u"失败:a.txt"},
      {"given up at the third try", {false, false, false}, u"失败:a.txt"},
      {"given up, then received in a later round", {false, false, false, true}, u"失败:a.txt"},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    auto ticks = [&f] { return f.s.clock.GetTickCount(); };
    auto ledger = std::make_shared<OfferLedger>(ticks);
    for (const bool arrives : c.arrives) {
      // A new round is admitted once its delay has passed.
      f.s.clock.Advance(RetryDelayMs(3));
      Offer record = f.Record(kTarget);
      record.ticket = ledger->Admit({f.chat, qq::kActionSaveAs, u"a.txt", 0});
      ASSERT_TRUE(record.ticket) << c.label;
      record.ticket->Saved();
      if (arrives) f.s.files.AddFile(kTarget, "whole");
      f.Watch(record);
      f.s.files.DeleteFile(kTarget);
    }
    EXPECT_EQ(f.Typed(), f.Reply(c.typed)) << c.label;
  }
}

TEST(CompletionWatcher, WithBothRepliesOffNothingIsTypedButTheRowAndListAreUpdated) {
  WatchFixture f;
  f.rig.PublishReply(ReplySettings{u"s", u"e", u"f", true, false, false});
  f.s.files.AddFile(kTarget, "x");
  f.Watch(f.Record(kTarget));
  EXPECT_TRUE(f.Typed().empty());
  EXPECT_EQ(f.rig.log->Received(), std::vector<std::int32_t>{42});
  EXPECT_EQ(f.rig.Refreshes(), 1);
}

TEST(CompletionWatcher, NickIsPutIntoTheReplyUntrimmed) {
  WatchFixture f;
  f.rig.PublishReply(ReplySettings{u"", u"<昵称>:<文件名>", u"", false, true, false});
  f.s.files.AddFile(kTarget, "x");
  f.Watch(f.Record(kTarget));
  EXPECT_EQ(f.Typed(), f.Reply(u" 张三 :a.txt"));
}

// A merged chat window holds several contacts in tabs and shows one at a
// time, its title naming that one: an outcome reply is typed only while the
// offer's contact is shown, never into another contact's tab.
TEST(CompletionWatcher, AnOutcomeReplyGoesOnlyToTheTabOfTheOffersContact) {
  struct Case {
    const char* label;
    bool arrives;       // else nothing is written: it fails
    Text titleAtMs500;  // the tab the window shows when the outcome is known
    bool typed;
  };
  const std::vector<Case> cases = {
      {"received, another contact's tab shown", true, u"李四", false},
      {"failed, another contact's tab shown", false, u"李四", false},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.s.clock.Schedule(500, [&] { f.s.desktop.SetTitle(f.chat, c.titleAtMs500); });
    if (c.arrives) f.s.files.AddFile(kTarget, "whole");
    f.Watch(f.Record(kTarget));
    EXPECT_EQ(f.rig.log->Received().size(), c.arrives ? 1u : 0u) << c.label;
    EXPECT_EQ(f.Typed(), c.typed ? f.Reply(c.arrives ? u"接收文件完成:\na.txt" : u"失败:a.txt") : Text()) << c.label;
    const std::vector<std::pair<std::int32_t, Text>> noted = {{42, kReplyNotSentNote}};
    EXPECT_EQ(f.rig.log->Notes(), c.typed ? decltype(noted){} : noted) << c.label;
  }
}

// An older file of the same name at the target is what stood there before the
// save was confirmed: it is not the received file until it changes.
TEST(CompletionWatcher, OlderFileAtTheTargetIsNotTakenForTheReceivedOne) {
  struct Case {
    const char* label;
    std::function<void(WatchFixture&)> meanwhile;
    bool received;
  };
  const std::vector<Case> cases = {
      {"left as it was", [](WatchFixture&) {}, false},
      {"replaced by the transfer",
       [](WatchFixture& f) { f.s.clock.Schedule(4000, [&f] { f.s.files.AddFile(kTarget, "the new one"); }); },
       true},
      {"same size, written again",
       [](WatchFixture& f) { f.s.clock.Schedule(4000, [&f] { f.s.files.AddFile(kTarget, "old"); }); }, true},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.s.files.AddFile(kTarget, "old");
    const TargetBefore before = ReadTargetBefore(f.s, kTarget);
    f.rig.Show(u"a.txt", true);
    f.s.clock.Schedule(5000, [&] { f.rig.Show(u"a.txt", false); });
    c.meanwhile(f);
    f.Watch(f.Record(kTarget), before);
    EXPECT_EQ(f.rig.log->Received().size(), c.received ? 1u : 0u) << c.label;
    EXPECT_EQ(f.Typed(), f.Reply(c.received ? u"接收文件完成:\na.txt" : u"失败:a.txt")) << c.label;
  }
}

TEST(TargetArrived, NewOrChangedEntriesOnly) {
  const FileInfo file{false, 10, 500};
  struct Case {
    const char* label;
    TargetBefore before;
    std::optional<FileInfo> now;
    bool arrived;
  };
  const std::vector<Case> cases = {
      {"nothing now", std::nullopt, std::nullopt, false},
      {"new", std::nullopt, file, true},
      {"unchanged", file, file, false},
      {"longer", file, FileInfo{false, 11, 500}, true},
      {"written later", file, FileInfo{false, 10, 501}, true},
      {"a folder now", file, FileInfo{true, 10, 500}, true},
      {"gone", file, std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TargetArrived(c.before, c.now), c.arrived) << c.label;
}

TEST(CompletionWatcher, ErrorInTheRowUpdateEndsTheWatchQuietly) {
  struct ThrowingLog : ITargetLog {
    void SetTarget(std::int32_t, const Text&, const Text&) override {}
    void MarkReceived(std::int32_t) override { throw std::runtime_error("locked"); }
    void RecordFailure(std::int32_t, int, bool, const Text&) override {}
  };
  WatchFixture f;
  auto services = std::make_shared<const SaveServices>(
      SaveServices{f.s, f.rig.shared, std::make_shared<ThrowingLog>(), nullptr, [&] { ++f.rig.refreshes; }});
  f.s.files.AddFile(kTarget, "x");
  CompletionWatcher::Create(services, f.rig.shared->runConfiguration.Get(), f.Record(kTarget), std::nullopt);
  f.s.threads.RunAll();
  EXPECT_TRUE(f.Typed().empty());
  EXPECT_EQ(f.rig.refreshes, 0);
  EXPECT_EQ(f.s.accessibility.ApartmentsLeft(), 1);
}

}  // namespace
}  // namespace quorvel
