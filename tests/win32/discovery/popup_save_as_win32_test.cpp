// The client's small popup: its "另存为" is pressed where the client shows it,
// and the save dialog the client opens for it is closed again unsaved.
#include <gtest/gtest.h>

#include "platform/win32/WinApi.h"

#include <ole2.h>

#include <atomic>

#include "ClientLayout.h"
#include "StandInClient.h"
#include "core/discovery/PopupSearch.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinHandle.h"

namespace {

using quorvel::test::Json;

// The main thread, where the scan tick runs the popup, is in OLE's apartment.
class OleApartment {
 public:
  OleApartment() : joined_(SUCCEEDED(::OleInitialize(nullptr))) {}
  ~OleApartment() {
    if (joined_) ::OleUninitialize();
  }
  OleApartment(const OleApartment&) = delete;
  OleApartment& operator=(const OleApartment&) = delete;
  bool Joined() const { return joined_; }

 private:
  bool joined_;
};

// The real clock, with its sleeps counted: the popup's search sleeps only at
// the start of each look for the dialog its click opened.
class LookCountingClock final : public quorvel::IClock {
 public:
  explicit LookCountingClock(quorvel::IClock& real) : real_(real) {}
  std::uint32_t GetTickCount() override { return real_.GetTickCount(); }
  void Sleep(std::int32_t milliseconds) override {
    ++looks;
    real_.Sleep(milliseconds);
  }
  std::uint32_t MsgWait(std::uint32_t timeoutMs) override { return real_.MsgWait(timeoutMs); }
  void ProcessMessages() override { real_.ProcessMessages(); }
  quorvel::LocalTime Now() override { return real_.Now(); }

  std::atomic<int> looks{0};

 private:
  quorvel::IClock& real_;
};

// Rows: 0 the bar (depth 0), 1 its text, 2 its "另存为" (both depth 1).
const char* const kPopupScenario = R"({
  "qq": "24681357",
  "windows": [{"kind": "popup", "tree": [
    {"role": 20, "name": "bar", "children": [{"role": 41, "name": "p.txt"}, {"role": 43, "name": "另存为", "offer": "p.txt"}]}]}]})";

TEST(ClickPopupSaveAsWin32, PressesThePopupsSaveAsAndClosesTheDialogItOpens) {
  OleApartment apartment;
  ASSERT_TRUE(apartment.Joined());
  quorvel::win32::Win32Platform system;
  quorvel::Platform& real = system.AsPlatform();
  LookCountingClock clock(real.clock);
  quorvel::Platform p{real.desktop, real.input,    clock,      real.accessibility, real.processes,
                 real.files,   real.registry, real.shell, real.notices,       real.threads};
  quorvel::test::StandInClient client;
  ASSERT_TRUE(client.Start(Json::parse(kPopupScenario)));
  const HWND popup = quorvel::test::HandleOf(client.Find("window_shown", {{"kind", "popup"}})["hwnd"]);
  ASSERT_NE(popup, nullptr);

  quorvel::ClickPopupSaveAs(p, quorvel::win32::FromHwnd(popup));
  // It returned once it had found the dialog, not after all its looks.
  EXPECT_GE(clock.looks.load(), 1);
  EXPECT_LT(clock.looks.load(), quorvel::kPopupDialogLooks);

  const quorvel::Point control = quorvel::test::ClientRowPoint(2, 1);
  const Json click = client.Find("click");
  ASSERT_FALSE(click.is_null());
  EXPECT_EQ(quorvel::test::HandleOf(click["hwnd"]), popup);
  EXPECT_EQ(click["x"], control.x);
  EXPECT_EQ(click["y"], control.y);
  EXPECT_EQ(click["target"], "另存为");
  EXPECT_EQ(click["offer"], "p.txt");
  // The close was posted; the client reports it once its dialog has gone (the
  // limit is a bound on a hang).
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return client.Has("dialog_closed", {{"kind", "save"}, {"offer", "p.txt"}}); }, 60000));
  const Json opened = client.Find("dialog_opened", {{"kind", "save"}, {"offer", "p.txt"}});
  ASSERT_FALSE(opened.is_null());
  EXPECT_EQ(quorvel::test::HandleOf(opened["owner"]), popup);
  const Json closed = client.Find("dialog_closed", {{"kind", "save"}, {"offer", "p.txt"}});
  EXPECT_EQ(closed["result"], "cancel");
  EXPECT_TRUE(closed["path"].is_null());
  EXPECT_FALSE(::IsWindow(quorvel::test::HandleOf(opened["hwnd"])));
  EXPECT_FALSE(client.Has("transfer_started"));
  // One press, one dialog.
  EXPECT_EQ(client.Count("click"), 1);
  EXPECT_EQ(client.Count("dialog_opened"), 1);
}

}  // namespace
