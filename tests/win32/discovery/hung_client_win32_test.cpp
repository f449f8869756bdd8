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

using qvtest::Json;

constexpr UINT_PTR kScanTimer = 1;
constexpr int kTicks = 10;
constexpr DWORD kTickBoundMs = 2000;

const char* const kScenario = R"({
  "qq": "99887766",
  "windows": [{"kind": "chat", "title": "赵六", "size": [800, 600], "tree": [
    {"role": 34, "name": "h.txt", "children": [{"role": 43, "name": "另存为"}]}]}],
  "faults": {"acc_hang_from_ms": 0}})";

int ThreadsOfThisProcess() {
  const qv::win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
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
// and the announcements the tick posts come back to it as WM_APP_NOTIFY.
class ScanWindow {
 public:
  struct Tick {
    DWORD at = 0;
    DWORD tickMs = 0;
    int threads = 0;
    std::size_t waiting = 0;
    bool clientAnswers = false;
  };

  ScanWindow(qvtest::DiscoveryServices& desk, HWND chat) : desk_(desk), chat_(chat) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ScanWindow::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassExW(&wc);
    window_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    scanner_ = std::make_unique<qv::WindowScanner>(desk.services(), qv::win32::FromHwnd(window_));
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

  std::vector<Tick> ticks;
  std::vector<DWORD> notifyMs;     // each WM_APP_NOTIFY handled
  std::vector<std::size_t> waitingAfterNotify;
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
        if (msg == qv::WM_APP_NOTIFY) {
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
    if (static_cast<int>(ticks.size()) >= kTicks) {
      ::KillTimer(window_, kScanTimer);
      return;
    }
    Tick tick;
    tick.at = ::GetTickCount();
    scanner_->ListenFileTimer(u"1", [this](std::uint32_t ms) {
      if (ms != interval_ && ::SetTimer(window_, kScanTimer, ms, nullptr)) interval_ = ms;
    });
    tick.tickMs = ::GetTickCount() - tick.at;
    tick.threads = ThreadsOfThisProcess();
    tick.waiting = desk_.waiting->Count();
    DWORD_PTR result = 0;
    tick.clientAnswers = ::SendMessageTimeoutW(chat_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTickBoundMs, &result) != 0;
    ticks.push_back(tick);
  }

  void OnNotify(WPARAM wParam, LPARAM lParam) {
    const DWORD start = ::GetTickCount();
    scanner_->ApplicationMsg(qv::TFormMsg::From(qv::WM_APP_NOTIFY, wParam, lParam));
    notifyMs.push_back(::GetTickCount() - start);
    waitingAfterNotify.push_back(desk_.waiting->Count());
  }

  qvtest::DiscoveryServices& desk_;
  HWND chat_;
  HWND window_ = nullptr;
  UINT interval_ = 0;
  std::unique_ptr<qv::WindowScanner> scanner_;
};

TEST(HungClientWin32, ScanGoesOnAndSearchesDoNotPileUpWhileTheClientNeverAnswers) {
  qvtest::DiscoveryServices desk;
  qvtest::StandInClient client;
  ASSERT_TRUE(client.Start(Json::parse(kScenario)));
  const HWND chat = client.Window("赵六");
  ASSERT_NE(chat, nullptr);

  {
    ScanWindow scan(desk, chat);
    ASSERT_TRUE(scan.Start(1000));
    EXPECT_TRUE(qvtest::WaitUntil([&] { return scan.ticks.size() >= kTicks && scan.notifyMs.size() >= kTicks; },
                                  kTicks * (1000 + kTickBoundMs)))
        << scan.ticks.size() << " ticks, " << scan.notifyMs.size() << " announcements handled";
    ASSERT_GE(scan.ticks.size(), 3u);
    EXPECT_FALSE(scan.failed);

    for (std::size_t i = 0; i < scan.ticks.size(); ++i) {
      SCOPED_TRACE("tick " + std::to_string(i + 1));
      const auto& tick = scan.ticks[i];
      EXPECT_LT(tick.tickMs, kTickBoundMs);
      if (i > 0) {
        EXPECT_LT(tick.at - scan.ticks[i - 1].at, 1000 + kTickBoundMs);
      }
      EXPECT_LE(tick.waiting, 1u);
      if (i < scan.notifyMs.size()) {
        EXPECT_LE(scan.waitingAfterNotify[i], 1u);
        EXPECT_LT(scan.notifyMs[i], kTickBoundMs);
      }
      EXPECT_TRUE(tick.clientAnswers);
    }
    // From the third tick on, the hung search and the one waiting behind it
    // both exist; later ticks add no thread of their own.
    const int settled = scan.ticks[2].threads;
    ASSERT_GT(settled, 0);
    int most = 0;
    for (const auto& tick : scan.ticks) most = std::max(most, tick.threads);
    EXPECT_LE(most, settled + 2) << "threads at the third tick: " << settled;
  }
  // The first search took the lock and never came back; the second one has
  // waited behind it ever since; every later announcement was dropped.
  EXPECT_EQ(desk.shared->RevThreads.Count(), 2u);
  EXPECT_TRUE(desk.waiting->Contains(qv::win32::FromHwnd(chat)));
  EXPECT_TRUE(desk.saver->Batches().empty());

  // A client that is gone fails the call still owed, so both searches end.
  client.Kill();
  EXPECT_TRUE(desk.WaitForSearchesToEnd(30000));
  EXPECT_EQ(desk.waiting->Count(), 0u);
  EXPECT_TRUE(desk.saver->Batches().empty());
}

}  // namespace
