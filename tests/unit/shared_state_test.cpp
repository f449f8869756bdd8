// The private message's code, and the run configuration's snapshots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/records/SharedRecords.h"

namespace qv {
namespace {

TEST(TFormMsg, OnlyTheLowWordOfTheFirstParameterIsTheCode) {
  struct Case {
    std::uintptr_t wParam;
    std::uint16_t code;
  };
  for (const Case c : {Case{582, APPNOTIFY_CHAT_WINDOW}, Case{0x10246, APPNOTIFY_CHAT_WINDOW},
                       Case{2449, APPNOTIFY_ACTIVATE}, Case{0xFFFF0991u, APPNOTIFY_ACTIVATE}, Case{583, 583}}) {
    EXPECT_EQ(TFormMsg::From(WM_APP_NOTIFY, c.wParam, 0x1234).wParam, c.code) << c.wParam;
  }
  const TFormMsg m = TFormMsg::From(WM_APP_NOTIFY, 582, 0x7FFF1234);
  EXPECT_EQ(m.Msg, 9237u);
  EXPECT_EQ(m.lParam, 0x7FFF1234);
}

TEST(GlobalConfig, NeverSwitchedOnHoldsEmptyTemplatesAndNoReplies) {
  GlobalConfigHolder config;
  const auto c = config.Get();
  EXPECT_TRUE(c->SavePath.empty());
  EXPECT_TRUE(c->SaveFile.empty());
  EXPECT_FALSE(c->Reply.iStart || c->Reply.iEnd || c->Reply.iFail);
}

TEST(GlobalConfig, AWorkerKeepsTheRunItStartedIn) {
  GlobalConfigHolder config;
  config.SetApplication(u"Quorvel v15.07.23", u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\");
  config.PublishRun(u"D:\\收件\\", u"<文件名>", TReply{u"", u"已收到<文件名>", u"", false, true, false});
  const auto heldByWatcher = config.Get();
  config.PublishRun(u"E:\\other\\", u"<昵称>-<文件名>", TReply{});
  EXPECT_EQ(heldByWatcher->Reply.EndMsg, u"已收到<文件名>");
  EXPECT_TRUE(heldByWatcher->Reply.iEnd);
  EXPECT_EQ(config.Get()->SavePath, u"E:\\other\\");
  EXPECT_FALSE(config.Get()->Reply.iEnd);
  EXPECT_EQ(config.Get()->AppData, u"C:\\Users\\me\\AppData\\Roaming\\Orvane\\");  // survives every switch-on
}

TEST(GlobalConfig, ReadersNeverSeeAHalfPublishedRun) {
  GlobalConfigHolder config;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      const auto c = config.Get();
      if (c->SavePath.size() != c->SaveFile.size()) ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const Text t(static_cast<std::size_t>(i % 50), u'x');
    config.PublishRun(t, t, TReply{});
  }
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(RevThreads, SwitchingOnAgainStartsAnEmptyList) {
  SharedState state;
  state.RevThreads.Append(1);
  state.RevThreads.Append(2);
  state.RevThreads.Clear();
  EXPECT_EQ(state.RevThreads.Count(), 0u);
}

}  // namespace
}  // namespace qv
