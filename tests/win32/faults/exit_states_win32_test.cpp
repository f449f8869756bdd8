// Closing Quorvel while its workers are busy with the client: a watcher
// waiting for a transfer that never ends, an offer search stuck in a client
// whose accessibility stopped answering, a start reply still being typed. The
// close ends the program by itself, with code 0, and leaves no key held down;
// each case prints how long after "否" it ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ExplorerSetting.h"
#include "ProcessWindows.h"
#include "ProgramLog.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "StandInClient.h"
#include "log/ReceiveLog.h"
#include "platform/win32/WinText.h"

namespace {

using quorvel::test::Json;

// Bounds on a hang: each wait ends as soon as the state it waits for is there.
constexpr DWORD kStateMs = 60000;
// A program still there this long after "否" has hung. How soon it ends is
// printed, not asserted: a Wine desktop just started runs everything many
// times slower for its first minute.
constexpr DWORD kExitMs = 60000;
// The client answers each typed character only after this (below the
// program's 2 s limit for an answer, so the typing goes on), and the reply
// has some 1800 characters: it cannot be finished within the 15 minutes that
// follow its start, far past every bound above, so the close always comes
// while it is being typed.
constexpr int kInputDelayMs = 500;
constexpr std::size_t kLongReplyLines = 600;

std::wstring SlashFree(std::wstring path) {
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

void WriteUtf8(const std::wstring& path, const std::string& text) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out << "\xEF\xBB\xBF" << text;
}

class ExitStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_.Path().empty()) << "no roaming application data folder";
    files_ = SlashFree(quorvel::test::TempPath(L"exit-files"));
    ASSERT_TRUE(::CreateDirectoryW(files_.c_str(), nullptr));
  }
  void TearDown() override {
    std::string ignored;
    quorvel_.Close(ignored);
    client_.Stop();
    // A key a failed case left down would disturb every later one.
    for (const BYTE key : {VK_SHIFT, VK_MENU})
      if (::GetAsyncKeyState(key) & 0x8000) ::keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(files_), error);
  }

  // The settings a user leaves behind: a 3 s scan, files straight into the
  // save folder, the start reply on or off.
  void WriteSettings(bool startReply) {
    ASSERT_TRUE(::CreateDirectoryW(data_.Path().c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    WriteUtf8(data_.File(L"Setting.ini"),
              "[SETTING]\r\nEdtCkFileTime=0\r\nCkStart=" + std::string(startReply ? "1" : "0") +
                  "\r\nckEnd=0\r\nckFail=0\r\nGlobalStyle=\r\nGlobalFile=<文件名>\r\nGlobalPath=" +
                  quorvel::test::Narrow(files_) + "\\\r\n");
    if (startReply) {
      std::string lines;
      for (std::size_t i = 0; i < kLongReplyLines; ++i) lines += "x\r\n";
      WriteUtf8(data_.File(L"EdtSatrtMsg.dat"), lines);
    }
  }

  // Client and program up, receiving switched on.
  void StartReceiving(const char* scenario) { StartReceiving(Json::parse(scenario)); }
  void StartReceiving(const Json& scenario) {
    ASSERT_TRUE(client_.Start(scenario)) << "the stand-in client did not come up";
    std::string why;
    ASSERT_TRUE(quorvel_.Start(why)) << why;
    ASSERT_TRUE(quorvel_.TogglePlan()) << quorvel::test::Describe(quorvel_.TopWindows());
  }

  // Switches receiving off, closes, answers "否" and times the end.
  void CloseAndExpectCleanExit(const char* state) {
    ASSERT_TRUE(quorvel_.TogglePlan()) << state << ": receiving could not be switched off";
    quorvel_.PostClose();
    HWND question = nullptr;
    ASSERT_TRUE(quorvel::test::WaitUntil([&] { return (question = quorvel_.CloseQuestion()) != nullptr; }, kStateMs))
        << state << ": no close question\n" << quorvel::test::Describe(quorvel_.TopWindows());
    ASSERT_TRUE(quorvel::test::PressDialogButton(question, IDNO, quorvel::test::kNoCaption)) << state;
    const DWORD answered = ::GetTickCount();
    const bool ended = quorvel_.Process().WaitForExit(kExitMs);
    const DWORD tookMs = ::GetTickCount() - answered;
    ASSERT_TRUE(ended) << state << ": still running " << kExitMs << " ms after \"否\"\n"
                       << quorvel::test::Describe(quorvel_.TopWindows());
    EXPECT_EQ(quorvel_.Process().ExitCode(), 0u) << state << ": ended after " << tookMs << " ms";
    std::printf("%s: ended %lu ms after the answer\n", state, static_cast<unsigned long>(tookMs));
  }

  // Rows of the receive log as the program has written them so far.
  std::vector<quorvel::ReceiveRow> LogRows() const {
    const quorvel::Text folder = quorvel::win32::FromW(data_.Path().c_str());
    auto log = quorvel::test::OpenLogAsTheProgramDoes(folder, [] { return quorvel::LocalTime{}; }, quorvel::LogOpenMode::ExistingOnly);
    std::vector<quorvel::ReceiveRow> rows;
    log->ForEachRow(quorvel::RowScope::All, [&](const quorvel::ReceiveRow& row) { rows.push_back(row); });
    return rows;
  }

  quorvel::test::QuorvelDataFolder data_;
  qvform::HideFileExtSetting hideFileExt_{1};
  std::wstring files_;
  quorvel::test::StandInClient client_;
  quorvel::test::QuorvelSession quorvel_;
};

TEST_F(ExitStatesTest, AWatcherWaitingForAStalledTransfer) {
  WriteSettings(false);
  StartReceiving(R"({"qq": "11223344", "windows": [{"title": "张三", "tree": [
      {"role": 34, "name": "s.bin", "children": [{"role": 43, "name": "另存为"}]}]}],
    "offers": {"s.bin": {"result": "stall"}}})");
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return client_.Has("transfer_started", {{"offer", "s.bin"}}); }, kStateMs))
      << "the transfer never started";
  CloseAndExpectCleanExit("stalled transfer");
}

TEST_F(ExitStatesTest, AnOfferSearchStuckInAClientThatStoppedAnswering) {
  WriteSettings(false);
  StartReceiving(R"({"qq": "11223355", "windows": [{"title": "李四", "tree": [
      {"role": 34, "name": "h.txt", "children": [{"role": 43, "name": "另存为"}]}]}],
    "faults": {"acc_hang_from_ms": 0}})");
  // The window's root object was handed out; the search's next call never returns.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] {
    for (const Json& e : client_.Events())
      if (e["event"] == "calls" && e.value("roots", 0) > 0) return true;
    return false;
  }, kStateMs)) << "the search never reached the client";
  CloseAndExpectCleanExit("hung search");
}

TEST_F(ExitStatesTest, AStartReplyBeingTyped) {
  WriteSettings(true);
  Json scenario = Json::parse(R"({"qq": "11223366", "windows": [{"title": "王五", "tree": [
      {"role": 34, "name": "r.txt", "children": [{"role": 43, "name": "另存为"}]}]}]})");
  scenario["faults"]["input_delay_ms"] = kInputDelayMs;
  StartReceiving(scenario);
  // The search has recorded the offer and handed it on; the save stage types
  // the start reply into the chat before it clicks anything.
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return !LogRows().empty(); }, kStateMs)) << "the offer was never recorded";
  ASSERT_TRUE(quorvel::test::WaitUntil([&] { return client_.Has("input_started"); }, kStateMs))
      << "the reply was never begun";
  ASSERT_FALSE(client_.Has("click")) << "the reply was already typed";
  ASSERT_FALSE(client_.Has("message_sent"));
  CloseAndExpectCleanExit("reply being typed");
  EXPECT_FALSE(client_.Has("message_sent")) << "the reply cannot have been finished";
  EXPECT_TRUE(quorvel::test::WaitUntil([] {
    return (::GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0 && (::GetAsyncKeyState(VK_MENU) & 0x8000) == 0;
  })) << "the reply's Shift or Alt stayed down after the program ended";
}

}  // namespace
