// A client whose accessibility stops answering: the scan tick and the main
// window go on, and the searches it starts for the window do not pile up.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The core headers name the accessibility properties that oleacc.h makes macros of.
#include "DiscoveryServices.h"
#include "StandInClient.h"
#include "core/discovery/WindowScanner.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinHandle.h"

namespace {

using quorvel::test::Json;

constexpr UINT_PTR kScanTimer = 1;
// Ticks counted while the search's call into the client is outstanding.
constexpr std::size_t kTicks = 10;
// Waits end as soon as what they wait for has come; this long only counts as
// hung. A tick held by the client would stop the ticks for good.
constexpr DWORD kHangBoundMs = 60000;

const char* const kHungClientScenario = R"({
  "qq": "99887766",
  "windows": [{"kind": "chat", "title": "赵六", "size": [800, 600], "tree": [
    {"role": 34, "name": "h.txt", "children": [{"role": 43, "name": "另存为"}]}]}],
  "faults": {"acc_hang_from_ms": 0}})";

int ThreadsOfThisProcess() {
  const quorvel::win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  return count;
}

// The program's main window as far as the scan goes: its timer runs the tick,
// and the announcements the tick posts come back to it as kAppNotify.
class ScanWindow {
 public:
  struct Tick {
    std::size_t announcementsHandled = 0;  // before this tick began
    int threads = 0;
    std::size_t searches = 0;  // started so far
    std::size_t waiting = 0;
    bool clientAnswers = false;
  };

  ScanWindow(quorvel::test::DiscoveryServices& desk, HWND chat) : desk_(desk), chat_(chat) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ScanWindow::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassExW(&wc);
    window_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    scanner_ = std::make_unique<quorvel::WindowScanner>(desk.Services(), quorvel::win32::FromHwnd(window_));
  }
  ~ScanWindow() {
    ::DestroyWindow(window_);
    ::UnregisterClassW(kClass, ::GetModuleHandleW(nullptr));
  }
  ScanWindow(const ScanWindow&) = delete;
  ScanWindow& operator=(const ScanWindow&) = delete;

  bool Start(UINT intervalMs) {
    interval_ = intervalMs;
    return window_ && ::SetTimer(window_, kScanTimer, intervalMs, nullptr) != 0;
  }
  void Stop() { ::KillTimer(window_, kScanTimer); }

  std::vector<Tick> ticks;
  std::vector<std::size_t> waitingAfterAnnouncement;  // one per kAppNotify handled
  bool failed = false;

 private:
  static constexpr wchar_t kClass[] = L"QuorvelDiscoveryScanWindow";

  static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ScanWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
      // Nothing unwinds through the window procedure.
      try {
        if (msg == WM_TIMER && wParam == kScanTimer) {
          self->OnTimer();
          return 0;
        }
        if (msg == quorvel::kAppNotify) {
          self->OnNotify(wParam, lParam);
          return 0;
        }
      } catch (...) {
        self->failed = true;
        return 0;
      }
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
  }

  void OnTimer() {
    Tick tick;
    tick.announcementsHandled = waitingAfterAnnouncement.size();
    scanner_->ScanTick(u"1", [this](std::uint32_t ms) {
      if (ms != interval_ && ::SetTimer(window_, kScanTimer, ms, nullptr)) interval_ = ms;
    });
    tick.threads = ThreadsOfThisProcess();
    tick.searches = desk_.shared->offerSearchThreads.Count();
    tick.waiting = desk_.waiting->Count();
    // The client's windows still answer messages (the limit is a bound on a hang).
    DWORD_PTR result = 0;
    tick.clientAnswers = ::SendMessageTimeoutW(chat_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kHangBoundMs, &result) != 0;
    ticks.push_back(tick);
  }

  void OnNotify(WPARAM wParam, LPARAM lParam) {
    scanner_->HandleAppNotify(quorvel::AppNotifyMessage::From(quorvel::kAppNotify, wParam, lParam));
    waitingAfterAnnouncement.push_back(desk_.waiting->Count());
  }

  quorvel::test::DiscoveryServices& desk_;
  HWND chat_;
  HWND window_ = nullptr;
  UINT interval_ = 0;
  std::unique_ptr<quorvel::WindowScanner> scanner_;
};

TEST(HungClientWin32, ScanGoesOnAndSearchesDoNotPileUpWhileTheClientNeverAnswers) {
  quorvel::test::DiscoveryServices desk;
  quorvel::test::StandInClient client;
  ASSERT_TRUE(client.Start(Json::parse(kHungClientScenario)));
  const HWND chat = client.Window("赵六");
  ASSERT_NE(chat, nullptr);

  {
    ScanWindow scan(desk, chat);
    ASSERT_TRUE(scan.Start(1000));
    // The first search has the window's root; its next call never returns.
    ASSERT_TRUE(quorvel::test::WaitUntil([&] {
      for (const Json& e : client.Events())
        if (e["event"] == "calls" && e.value("roots", 0) > 0) return true;
      return false;
    }, kHangBoundMs)) << "no search reached the client";
    const std::size_t first = scan.ticks.size();
    // Every tick from here on runs while that call is outstanding.
    EXPECT_TRUE(quorvel::test::WaitUntil([&] {
      return scan.ticks.size() >= first + kTicks && scan.waitingAfterAnnouncement.size() >= first + kTicks;
    }, kHangBoundMs)) << scan.ticks.size() - first << " ticks, " << scan.waitingAfterAnnouncement.size()
                      << " announcements handled";
    scan.Stop();
    ASSERT_GE(scan.ticks.size(), first + kTicks);
    EXPECT_FALSE(scan.failed);

    // Each tick announces the chat window once, and the main thread handles
    // that announcement before its next tick: neither waits for the client.
    for (std::size_t i = 0; i < scan.ticks.size(); ++i) {
      SCOPED_TRACE("tick " + std::to_string(i + 1));
      const auto& tick = scan.ticks[i];
      EXPECT_EQ(tick.announcementsHandled, i);
      EXPECT_LE(tick.waiting, 1u);
      EXPECT_TRUE(tick.clientAnswers);
    }
    for (const std::size_t waiting : scan.waitingAfterAnnouncement) EXPECT_LE(waiting, 1u);

    // Once the hung search and the one waiting behind it both exist, later
    // ticks add no thread of their own.
    const auto settledTick = std::find_if(scan.ticks.begin(), scan.ticks.end(),
                                          [](const ScanWindow::Tick& tick) { return tick.searches >= 2; });
    ASSERT_NE(settledTick, scan.ticks.end()) << "no second search was ever started";
    const int settled = settledTick->threads;
    ASSERT_GT(settled, 0);
    int most = 0;
    for (auto tick = settledTick; tick != scan.ticks.end(); ++tick) most = std::max(most, tick->threads);
    EXPECT_LE(most, settled + 2) << "threads once both searches existed: " << settled;
  }
  // The first search took the lock and never came back; the second one has
  // waited behind it ever since; every later announcement was dropped.
  EXPECT_EQ(desk.shared->offerSearchThreads.Count(), 2u);
  EXPECT_TRUE(desk.waiting->Contains(quorvel::win32::FromHwnd(chat)));
  EXPECT_TRUE(desk.saver->Batches().empty());

  // A client that is gone fails the call still owed, so both searches end.
  client.Kill();
  EXPECT_TRUE(desk.WaitForSearchesToEnd(kHangBoundMs));
  EXPECT_EQ(desk.waiting->Count(), 0u);
  EXPECT_TRUE(desk.saver->Batches().empty());
}

}  // namespace
