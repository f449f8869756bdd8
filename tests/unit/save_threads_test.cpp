// The save automation and its watchers on real threads against the scripted
// client: what the locks promise when threads really run at once. Meant for
// the ThreadSanitizer build as much as for the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "FakeSaveClient.h"
#include "core/saving/SaveAutomationThread.h"
#include "core/watching/ReplySender.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using sim::SimEvent;
using sim::SimPlatform;

// Worker threads that really run; the main thread's dispatcher is a lock.
class RealThreads : public IThreads {
 public:
  void Start(std::function<void()> body) override {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(body));
  }
  void Synchronize(const std::function<void()>& fn) override {
    std::lock_guard lock(mainThread_);
    fn();
  }
  // Joins every thread, also those started by threads being joined.
  void JoinAll() {
    for (;;) {
      std::thread next;
      {
        std::lock_guard lock(mutex_);
        if (threads_.empty()) return;
        next = std::move(threads_.front());
        threads_.erase(threads_.begin());
      }
      next.join();
    }
  }

 private:
  std::mutex mutex_;
  std::mutex mainThread_;
  std::vector<std::thread> threads_;
};

// Virtual time of the calling thread alone: one thread's waits never shorten
// another's, so the save thread's dialog limits hold however the watchers run.
// The client answers within the calls, so no scheduled event is needed.
class PerThreadClock : public IClock {
 public:
  std::uint32_t GetTickCount() override {
    std::lock_guard lock(mutex_);
    return 1000 + static_cast<std::uint32_t>(elapsed_[std::this_thread::get_id()]);
  }
  void Sleep(std::int32_t ms) override {
    if (ms > 0) Advance(static_cast<std::uint64_t>(ms));
  }
  std::uint32_t MsgWait(std::uint32_t timeoutMs) override {
    Advance(timeoutMs);
    return win::WAIT_TIMEOUT;
  }
  void ProcessMessages() override {}
  LocalTime Now() override { return {2026, 12, 15, 9, 0, 0, 0, 2}; }

 private:
  void Advance(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    elapsed_[std::this_thread::get_id()] += ms;
  }
  std::mutex mutex_;
  std::map<std::thread::id, std::uint64_t> elapsed_;
};

TEST(SaveOnRealThreads, WatchersOfOneBatchMarkEveryFileAndReplyOneAtATime) {
  SimPlatform s;
  RealThreads threads;
  PerThreadClock clock;
  Platform platform{s.desktop, s.desktop, clock,   s.accessibility, s.processes,
                    s.files,   s.registry, s.shell, s.notices,      threads};
  test::FakeSaveClient client(s);
  const HWnd chat = client.AddChat();
  auto shared = std::make_shared<SharedState>();
  shared->runConfiguration.PublishRun(u"D:\\Files\\", u"<文件名>", ReplySettings{u"", u"完成:<文件名>", u"", false, true, false});
  auto log = std::make_shared<test::FakeTargetLog>();
  std::atomic<int> refreshes{0};
  auto services = std::make_shared<const SaveServices>(SaveServices{
      platform, shared, log, [](HWnd, const std::set<Text>&) { return std::set<Text>{}; }, [&] { ++refreshes; }});

  std::vector<Offer> batch;
  for (int i = 0; i < 3; ++i) {
    const Point at{20, 100 + 30 * i};
    const Text name = u"f" + IntToText(i) + u".txt";
    batch.push_back(test::MakeOffer(chat, 1 + i, name, at));
    batch.back().targetFolder = u"D:\\Files\\";
    test::DialogPlan plan = test::SaveAsPlan(name);
    plan.openAfterMs = 0;
    plan.closeAfterEnterMs = 0;
    plan.onConfirm = [&s](const Text& target) { s.files.AddFile(target, "data"); };
    client.OnClick(chat, at, plan);
  }
  std::atomic<bool> done{false};
  SaveThreadStarter(services).StartSave(batch, [&] { done = true; });
  threads.JoinAll();

  EXPECT_TRUE(done);
  auto received = log->Received();
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, (std::vector<std::int32_t>{1, 2, 3}));
  // One refresh for each look of the watcher that decided a file.
  EXPECT_GE(refreshes, 1);
  EXPECT_LE(refreshes, 3);
  // Each reply is whole: between one reply's first character and its Alt+S
  // no character of another reply arrives.
  int replies = 0;
  Text current;
  for (const auto& e : s.desktop.Events()) {
    if (e.kind != SimEvent::Kind::Sent || e.message.window != chat) continue;
    if (e.message.msg == win::WM_IME_CHAR && e.message.wParam != u'\r')
      current.push_back(static_cast<char16_t>(e.message.wParam));
    if (e.message.msg == win::WM_SYSKEYDOWN && e.message.wParam == win::VK_S) {
      EXPECT_TRUE(current.starts_with(u"完成:f") && current.ends_with(Text(u".txt\n") + kReplyFooter))
          << TextToUtf8(current);
      current.clear();
      ++replies;
    }
  }
  EXPECT_EQ(replies, 3);
  ASSERT_TRUE(shared->saveLock.try_lock());
  shared->saveLock.unlock();
}

}  // namespace
}  // namespace quorvel
