// Every received file is marked as from the Internet with a source that names
// its chat, the files inside a received folder too, where the watcher decides
// it received and for rows that finished while the program was away; a mark
// that fails costs no file and is noted in the row, as is a reply that the
// chat did not take.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "core/records/SharedRecords.h"
#include "core/watching/CompletionWatcher.h"
#include "core/watching/DeliveredWhileAway.h"
#include "core/watching/ReceivedFileMark.h"
#include "core/watching/ReplySender.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel {
namespace {

using sim::SimFileOrigin;
using sim::SimPlatform;

// The rows as the watcher leaves them, with the marks asked for by the time
// each row was marked received.
class RecordingLog : public ITargetLog {
 public:
  explicit RecordingLog(SimFileOrigin& origin) : origin_(origin) {}
  void SetTarget(std::int32_t, const Text&, const Text&) override {}
  void MarkReceived(std::int32_t id) override {
    std::lock_guard lock(mutex_);
    received.push_back(id);
    marksBeforeRow.push_back(origin_.Requests().size());
  }
  void RecordFailure(std::int32_t id, int, bool, const Text& reason) override {
    std::lock_guard lock(mutex_);
    notes[id].push_back(reason);
  }
  void AddNote(std::int32_t id, const Text& note) override {
    std::lock_guard lock(mutex_);
    notes[id].push_back(note);
  }

  std::vector<std::int32_t> received;
  std::vector<std::size_t> marksBeforeRow;
  std::map<std::int32_t, std::vector<Text>> notes;

 private:
  SimFileOrigin& origin_;
  std::mutex mutex_;
};

constexpr char16_t kSource[] = u"qq-chat:10001/%E5%BC%A0%E4%B8%89";

struct MarkFixture {
  SimPlatform s;
  std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>(s.fileOrigin);
  std::shared_ptr<SharedState> shared = std::make_shared<SharedState>();
  std::shared_ptr<const SaveServices> services;
  HWnd chat = 0;

  MarkFixture() {
    sim::SimWindowSpec spec;
    spec.className = qq::kWindowClass;
    spec.title = u"张三";
    chat = s.desktop.CreateWindow(spec);
    ReplySettings reply;
    reply.replyOnReceived = true;
    reply.receivedReply = u"接收文件完成:<文件名>";
    shared->runConfiguration.PublishRun(u"D:\\收件\\", u"<文件名>", reply);
    // The client no longer lists the transfer.
    services = std::make_shared<const SaveServices>(
        SaveServices{s.AsPlatform(), shared, log, [](HWnd, const std::set<Text>&) { return std::set<Text>{}; }, {},
                     std::make_shared<TargetClaims>(), {}});
  }

  void Watch(const Text& target, OfferKind kind = OfferKind::File, std::int32_t id = 7) {
    Offer record;
    record.chatWindow = chat;
    record.id = id;
    record.qq = u"10001";
    record.nick = u"张三";
    record.offeredName = u"offered";
    record.saveName = target;
    record.kind = kind;
    CompletionWatcher::Create(services, shared->runConfiguration.Get(), record, std::nullopt);
    s.threads.RunAll();
  }
};

TEST(ChatSourceText, NamesTheChatInPrintableAsciiWithoutBlanks) {
  EXPECT_EQ(ChatSourceText(u"10001", u"张三"), kSource);
  EXPECT_EQ(ChatSourceText(u"10001", u"a b\r\nZoneId=0\u202E%?/#"),
            u"qq-chat:10001/a%20b%0D%0AZoneId%3D0%E2%80%AE%25%3F%2F%23");
  EXPECT_EQ(ChatSourceText(u"", u"-._~"), u"qq-chat:/-._~");
}

TEST(ReceivedFileMark, AFileIsMarkedFromItsChatBeforeItsRowIsReceived) {
  MarkFixture f;
  const Text target = u"D:\\收件\\报价单.docx";
  f.s.files.AddFile(target, "doc");
  f.Watch(target);
  EXPECT_EQ(f.s.fileOrigin.Requests(),
            (std::vector<SimFileOrigin::Request>{{target, kSource, FileMarkOutcome::Marked}}));
  EXPECT_EQ(f.s.fileOrigin.MarkOf(target), std::optional<Text>(kSource));
  EXPECT_EQ(f.log->received, std::vector<std::int32_t>{7});
  EXPECT_EQ(f.log->marksBeforeRow, std::vector<std::size_t>{1});
  EXPECT_TRUE(f.log->notes.empty());
}

TEST(ReceivedFileMark, EveryFileInsideAReceivedFolderIsMarked) {
  MarkFixture f;
  const Text folder = u"D:\\收件\\资料";
  f.s.files.AddFile(folder + u"\\1.jpg", "1");
  f.s.files.AddFile(folder + u"\\深\\2.docm", "2");
  f.s.files.AddFile(folder + u"\\深\\更深\\3.exe", "3");
  f.s.files.AddDirectory(folder + u"\\空");
  f.Watch(folder, OfferKind::Folder);
  std::vector<Text> marked;
  for (const auto& r : f.s.fileOrigin.Requests()) {
    EXPECT_EQ(r.source, kSource);
    marked.push_back(r.file);
  }
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<Text>{folder + u"\\1.jpg", folder + u"\\深\\2.docm", folder + u"\\深\\更深\\3.exe"}));
  for (const Text& file : marked) EXPECT_TRUE(f.s.fileOrigin.MarkOf(file)) << TextToUtf8(file);
  EXPECT_EQ(f.log->received, std::vector<std::int32_t>{7});
  EXPECT_TRUE(f.log->notes.empty());
}

// Where the mark cannot be written (a file system without streams) or the
// virus scanner takes the file away, the row is still received and says so.
TEST(ReceivedFileMark, AMarkThatFailsIsNotedInTheRowAndTheFileStays) {
  struct Case {
    const char* what;
    std::vector<Text> files;  // under D:\收件\资料 for a folder, else the target
    std::vector<Text> refused, removed;
    bool folder;
    Text note;
  } cases[] = {
      {"refused", {u"D:\\收件\\a.docx"}, {u"D:\\收件\\a.docx"}, {}, false, u"未能标记为来自互联网的文件（错误87）"},
      {"removed", {u"D:\\收件\\a.exe"}, {}, {u"D:\\收件\\a.exe"}, false, u"杀毒软件删除了该文件"},
      {"two of three in a folder",
       {u"D:\\收件\\资料\\1.txt", u"D:\\收件\\资料\\2.txt", u"D:\\收件\\资料\\3.exe"},
       {u"D:\\收件\\资料\\1.txt", u"D:\\收件\\资料\\2.txt"},
       {u"D:\\收件\\资料\\3.exe"},
       true,
       u"2个文件未能标记为来自互联网（错误87）；杀毒软件删除了其中1个文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkFixture f;
    for (const Text& file : c.files) f.s.files.AddFile(file, "x");
    for (const Text& file : c.refused) f.s.fileOrigin.RefuseMarks(file, 87);
    for (const Text& file : c.removed) f.s.fileOrigin.ScannerRemoves(file);
    f.Watch(c.folder ? Text(u"D:\\收件\\资料") : c.files[0], c.folder ? OfferKind::Folder : OfferKind::File);
    EXPECT_EQ(f.log->received, std::vector<std::int32_t>{7});
    EXPECT_EQ(f.log->notes[7], std::vector<Text>{c.note});
    for (const Text& file : c.refused) EXPECT_TRUE(f.s.files.FileExists(file)) << "a refused mark costs no file";
  }
}

TEST(ReceivedFileMark, RowsThatFinishedWhileTheProgramWasAwayAreMarkedToo) {
  SimPlatform s;
  RecordingLog log(s.fileOrigin);
  s.files.AddFile(u"D:\\收件\\a.docx", "a");
  s.files.AddFile(u"D:\\收件\\资料\\b.xlsm", "b");
  s.files.AddFile(u"D:\\收件\\c.txt", "c");
  s.fileOrigin.RefuseMarks(u"D:\\收件\\c.txt", 50);
  s.files.AddFile(u"D:\\收件\\d.tmp", "still arriving");
  TransfersLeftBehind rows({{1, u"D:\\收件\\a.docx", u"10001", u"张三"},
                            {2, u"D:\\收件\\资料", u"10001", u"李四"},
                            {3, u"D:\\收件\\c.txt", u"10002", u"王五"},
                            {4, u"D:\\收件\\d.pdf", u"10001", u"张三"}});
  EXPECT_EQ(MarkDeliveredRows(s, rows, log), 2);
  s.clock.Advance(kLeftBehindQuietMs);  // a folder counts once it stayed unchanged
  EXPECT_EQ(MarkDeliveredRows(s, rows, log), 1);
  EXPECT_EQ(log.received, (std::vector<std::int32_t>{1, 3, 2}));
  EXPECT_EQ(s.fileOrigin.MarkOf(u"D:\\收件\\a.docx"), std::optional<Text>(kSource));
  EXPECT_EQ(s.fileOrigin.MarkOf(u"D:\\收件\\资料\\b.xlsm"), std::optional<Text>(u"qq-chat:10001/%E6%9D%8E%E5%9B%9B"));
  EXPECT_EQ(log.notes, (std::map<std::int32_t, std::vector<Text>>{{3, {u"未能标记为来自互联网的文件（错误50）"}}}));
  EXPECT_FALSE(rows.Empty()) << "the one still arriving waits for a later scan";
}

// A completion reply the chat did not take (its window closed) is noted.
TEST(ReceivedFileMark, AReplyTheChatDidNotTakeIsNotedInTheRow) {
  MarkFixture f;
  const Text target = u"D:\\收件\\a.txt";
  f.s.files.AddFile(target, "a");
  f.s.desktop.DestroyWindow(f.chat);
  f.Watch(target);
  EXPECT_EQ(f.log->received, std::vector<std::int32_t>{7});
  EXPECT_EQ(f.log->notes[7], std::vector<Text>{kReplyNotSentNote});
}

}  // namespace
}  // namespace quorvel
