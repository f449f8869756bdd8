// The private message's code, and the run configuration's snapshots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/records/SharedRecords.h"

namespace quorvel {
namespace {

TEST(AppNotifyMessage, OnlyTheLowWordOfTheFirstParameterIsTheCode) {
  struct Case {
    std::uintptr_t wParam;
    std::uint16_t code;
  };
  // 0x10246 is 582 (0x0246) with bit 16 set, and 0xFFFF0991 is 2449 (0x0991) under a full high
  // word, so both must lose their upper half; 583 passes through unchanged.
  for (const Case c : {Case{582, kAppNotifyChatWindow}, Case{0x10246, kAppNotifyChatWindow},
                       Case{2449, kAppNotifyActivate}, Case{0xFFFF0991u, kAppNotifyActivate}, Case{583, 583}}) {
    EXPECT_EQ(AppNotifyMessage::From(kAppNotify, c.wParam, 0x1234).wParam, c.code) << c.wParam;
  }
  // Unlike wParam, lParam is kept whole; cut the same way it would come back as 0x1234.
  const AppNotifyMessage m = AppNotifyMessage::From(kAppNotify, 582, 0x7FFF1234);
  EXPECT_EQ(m.message, 9237u);
  EXPECT_EQ(m.lParam, 0x7FFF1234);
}

TEST(GlobalConfig, NeverSwitchedOnHoldsEmptyTemplatesAndNoReplies) {
  RunConfigurationHolder config;
  // Get must return a usable snapshot even before the first PublishRun, as it is dereferenced here
  // unchecked.
  const auto c = config.Get();
  EXPECT_TRUE(c->folderTemplate.empty());
  EXPECT_TRUE(c->saveName.empty());
  EXPECT_FALSE(c->reply.replyOnStart || c->reply.replyOnReceived || c->reply.replyOnFailure);
}

TEST(GlobalConfig, AWorkerKeepsTheRunItStartedIn) {
  RunConfigurationHolder config;
  config.SetApplication(u"Quorvel v15.07.23", u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\");
  config.PublishRun(u"D:\\收件\\", u"<文件名>", ReplySettings{u"", u"已收到<文件名>", u"", false, true, false});
  const auto heldByWatcher = config.Get();
  // Publishing has to replace the snapshot, not edit it, or the one held above would change under
  // its holder.
  config.PublishRun(u"E:\\other\\", u"<昵称>-<文件名>", ReplySettings{});
  EXPECT_EQ(heldByWatcher->reply.receivedReply, u"已收到<文件名>");
  EXPECT_TRUE(heldByWatcher->reply.replyOnReceived);
  EXPECT_EQ(config.Get()->folderTemplate, u"E:\\other\\");
  EXPECT_FALSE(config.Get()->reply.replyOnReceived);
  EXPECT_EQ(config.Get()->appData, u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\");  // survives every switch-on
}

TEST(GlobalConfig, ReadersNeverSeeAHalfPublishedRun) {
  RunConfigurationHolder config;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      // Both sizes come from one snapshot; two Get calls could straddle a publish and differ
      // without any tearing.
      const auto c = config.Get();
      if (c->folderTemplate.size() != c->saveName.size()) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    // Lengths run 0 to 49 and start over, so neighbouring runs always differ in length and a mix
    // of two shows.
    const Text t(static_cast<std::size_t>(i % 50), u'x');
    config.PublishRun(t, t, ReplySettings{});
  }
  // The reader loops until this is set, so join would never return without it.
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(offerSearchThreads, SwitchingOnAgainStartsAnEmptyList) {
  SharedState state;
  state.offerSearchThreads.Append(1);
  state.offerSearchThreads.Append(2);
  state.offerSearchThreads.Clear();
  EXPECT_EQ(state.offerSearchThreads.Count(), 0u);
}

}  // namespace
}  // namespace quorvel
