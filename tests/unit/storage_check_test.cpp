// The storage folder before a click: a folder that cannot be made or written,
// or a disk nearly full, holds the batch back untried with the cause in the
// journal and in each row; the next batch after the folder is back is saved.
#include <gtest/gtest.h>

#include "FakeSaveClient.h"
#include "core/client/ClientDialogs.h"
#include "core/records/OfferLedger.h"
#include "core/saving/StorageCheck.h"

namespace quorvel {
namespace {

using test::FakeTargetLog;
using test::kFolder;
using test::kFolderPath;
using test::MakeOffer;
using test::PointOf;
using test::SaveAsPlan;
using test::SaveFixture;
using test::DialogPlan;

struct StorageFixture : SaveFixture {
  std::shared_ptr<OfferLedger> ledger = std::make_shared<OfferLedger>();
  ReceivingJournal& journal = rig.shared->journal;

  Offer Ticketed(std::int32_t id, const Text& name, Point at) {
    Offer offer = MakeOffer(chat, id, name, at);
    offer.ticket = ledger->Admit({chat, offer.action, name, 0});
    return offer;
  }
  // One scan's batch of a.txt, with the client's dialog scripted for its click.
  std::shared_ptr<OfferTicket> SaveOnce() {
    client.OnClick(chat, PointOf(0), SaveAsPlan(u"a.txt"));
    Offer offer = Ticketed(7, u"a.txt", PointOf(0));
    auto ticket = offer.ticket;
    Save({offer});
    return ticket;
  }
};

TEST(StorageCheck, AFolderThatCannotTakeTheFileHoldsTheOfferBackUntriedUntilItIsBack) {
  struct Case {
    const char* label;
    std::function<void(StorageFixture&)> breakIt;
    std::function<void(StorageFixture&)> mendIt;
    PauseCause cause;
  };
  const std::vector<Case> cases = {
      {"folder not writable", [](StorageFixture& f) { f.s.files.DenyWrites(u"D:\\Files"); },
       [](StorageFixture& f) { f.s.files.AllowWrites(u"D:\\Files"); }, PauseCause::StorageFolder},
      {"a file where the folder should be (a drive gone)", [](StorageFixture& f) { f.s.files.AddFile(u"D:\\Files"); },
       [](StorageFixture& f) { f.s.files.DeleteFile(u"D:\\Files"); }, PauseCause::StorageFolder},
      {"disk nearly full", [](StorageFixture& f) { f.s.files.SetFreeBytes(kStorageFloorBytes - 1); },
       [](StorageFixture& f) { f.s.files.SetFreeBytes(kStorageFloorBytes); }, PauseCause::DiskFull},
  };
  for (const auto& c : cases) {
    StorageFixture f;
    c.breakIt(f);
    std::shared_ptr<OfferTicket> ticket;
    for (int scan = 0; scan < kMaxOfferTries + 1; ++scan) ticket = f.SaveOnce();
    EXPECT_TRUE(f.Clicks().empty()) << c.label << ": nothing clicked";
    EXPECT_EQ(ticket->Tries(), 0) << c.label << ": no try counted";
    EXPECT_EQ(ticket->CurrentStage(), OfferTicket::Stage::Waiting) << c.label;
    EXPECT_EQ(f.journal.Holding(), std::vector<PauseCause>{c.cause}) << c.label;
    EXPECT_EQ(f.journal.StatusText(), PauseCauseText(c.cause)) << c.label;
    EXPECT_EQ(f.rig.log->Failures(), (std::vector<FakeTargetLog::Failure>{{7, 0, false, PauseCauseText(c.cause)}}))
        << c.label << ": the row says why, once";

    c.mendIt(f);
    f.SaveOnce();
    EXPECT_EQ(f.Clicks().size(), 1u) << c.label << ": clicked once the folder is back";
    EXPECT_EQ(f.TargetFiles(), std::vector<Text>{Text(kFolder) + u"a.txt"}) << c.label;
    EXPECT_TRUE(f.journal.Holding().empty()) << c.label;
    const auto entries = f.journal.Entries();
    ASSERT_EQ(entries.size(), 2u) << c.label;
    EXPECT_FALSE(entries[0].resumed);
    EXPECT_TRUE(entries[1].resumed);
    EXPECT_EQ(entries[1].offers, (std::vector<HeldOffer>{{7, u"a.txt"}})) << c.label;
  }
}

TEST(StorageFolderProblem, CreatesAMissingFolderAndJudgesOnlyFullPaths) {
  sim::SimPlatform s;
  EXPECT_EQ(StorageFolderProblem(s.files, kFolder), std::nullopt);
  EXPECT_TRUE(s.files.DirectoryExists(kFolderPath));
  s.files.DenyWrites(u"D:\\");
  EXPECT_EQ(StorageFolderProblem(s.files, u"2026-12-15\\"), std::nullopt) << "the dialog's filling judges it";
  EXPECT_EQ(StorageFolderProblem(s.files, u"D:\\Other\\"), PauseCause::StorageFolder);
  EXPECT_EQ(StorageFolderProblem(s.files, kFolder), PauseCause::StorageFolder) << "stands, but cannot be written";
  s.files.AllowWrites(u"D:\\");
  s.files.SetFreeBytes(std::nullopt);
  EXPECT_EQ(StorageFolderProblem(s.files, kFolder), std::nullopt) << "free space that cannot be told passes";
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(StorageCheck, TheClientsErrorBoxAfterTheDialogIsClosedAndWhatItSaidIsTheReason) {
  // The client shows its box a moment after its dialog closed: at once, or,
  // on a busy machine, only after the save stage has handed the file to the
  // watcher, which meets the box before anything of the file stands.
  struct Case {
    const char* label;
    std::uint64_t boxAfterMs;
  };
  for (const Case c : {Case{"box at once", 50}, Case{"box after the save stage looked", 600}}) {
    StorageFixture f;
    DialogPlan plan = SaveAsPlan(u"a.txt");
    plan.onConfirm = [&f, c](const Text&) {
      // As the client does when it cannot write the file it was told to save.
      f.s.clock.Schedule(c.boxAfterMs, [&f] { test::ShowClientErrorBox(f.s, f.chat, u"磁盘空间不足，文件保存失败。"); });
    };
    f.client.OnClick(f.chat, PointOf(0), plan);
    Offer offer = f.Ticketed(7, u"a.txt", PointOf(0));
    auto ticket = offer.ticket;
    f.Save({offer});
    f.s.threads.RunAll();
    EXPECT_FALSE(FindClientMessageBox(f.s.AsPlatform(), f.chat)) << c.label << ": the box is closed";
    EXPECT_EQ(ticket->Tries(), 1) << c.label;
    EXPECT_EQ(ticket->CurrentStage(), OfferTicket::Stage::Waiting) << c.label << ": tried again at the next scan";
    ASSERT_EQ(f.rig.log->Failures().size(), 1u) << c.label;
    EXPECT_EQ(f.rig.log->Failures()[0].reason, u"QQ报告错误：磁盘空间不足，文件保存失败。") << c.label;
    EXPECT_TRUE(f.rig.log->Received().empty()) << c.label;
    if (c.boxAfterMs < kDialogPollMs) {
      const auto targets = f.rig.log->Targets();
      ASSERT_FALSE(targets.empty()) << c.label;
      EXPECT_EQ(targets.back().file, u"") << c.label << ": the target recorded before the confirm is taken out again";
    }
  }
}

}  // namespace
}  // namespace quorvel
