// The real program with a receive log it cannot open: a damaged file, and one
// that another program holds without sharing. The user is told once, in a box
// captioned "提示"; the settings file and the log stay as they were when the
// answer is no; the remedy (a fresh log beside the kept file, or opening it
// again once it is free) works without touching a file by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "ProcessWindows.h"
#include "ProgramLog.h"
#include "QuorvelDataFolder.h"
#include "QuorvelSession.h"
#include "log/ReceiveLog.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinText.h"

namespace {

constexpr DWORD kNoticeMs = 20000;
constexpr wchar_t kUnreadable[] = L"接收记录文件无法打开";
constexpr wchar_t kHeld[] = L"接收记录文件正被其他程序占用";

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::wstring& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc) << bytes;
}

// The settings file's text as the program writes it: its ANSI code page, or
// UTF-8 after a byte-order mark.
std::wstring DecodeSettings(const std::string& bytes, UINT& codePage) {
  std::string body = bytes;
  codePage = CP_ACP;
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
    codePage = CP_UTF8;
    body.erase(0, 3);
  }
  std::wstring text(body.size(), L'\0');
  text.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(codePage, 0, body.data(), static_cast<int>(body.size()), text.data(),
                            static_cast<int>(text.size()))));
  return text;
}

std::string EncodeSettings(const std::wstring& text, UINT codePage) {
  std::string bytes(text.size() * 4, '\0');
  bytes.resize(static_cast<std::size_t>(::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                                              bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                              nullptr)));
  return codePage == CP_UTF8 ? "\xEF\xBB\xBF" + bytes : bytes;
}

class BadLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data_.Path().empty()) << "no roaming application data folder";
    // A first start and a normal close write the settings file and a log.
    {
      quorvel::test::QuorvelSession first;
      ASSERT_NO_FATAL_FAILURE(StartProgram(first));
      std::string why;
      ASSERT_TRUE(first.Close(why)) << why;
    }
    // The user's own folder and file template, as the program writes them.
    UINT codePage = CP_ACP;
    std::wstring text = DecodeSettings(ReadAll(data_.File(L"Setting.ini")), codePage);
    for (const auto& [key, value] : {std::pair<std::wstring, std::wstring>{L"GlobalPath", L"D:\\收件\\"},
                                     {L"GlobalFile", L"<QQ>-<文件名>"}}) {
      const auto at = text.find(L"\r\n" + key + L"=");
      ASSERT_NE(at, std::wstring::npos) << quorvel::test::Narrow(text);
      const auto end = text.find(L"\r\n", at + 2);
      text.replace(at + 2, end - at - 2, key + L"=" + value);
    }
    settings_ = EncodeSettings(text, codePage);
    WriteAll(data_.File(L"Setting.ini"), settings_);
  }

  void StartProgram(quorvel::test::QuorvelSession& quorvel) {
    std::string why;
    ASSERT_TRUE(quorvel.Start(why)) << why;
  }

  // The notice saying says, once the window is up, other than the one
  // answered before; null when none came.
  HWND Notice(quorvel::test::QuorvelSession& quorvel, const wchar_t* says, HWND answered = nullptr) {
    HWND box = nullptr;
    const auto shown = [&] {
      box = quorvel::test::FindDialog(quorvel.Id(), L"提示");
      return box && box != answered && quorvel::test::BoxText(box).find(says) != std::wstring::npos;
    };
    return quorvel::test::WaitUntil(shown, kNoticeMs) ? box : nullptr;
  }

  // Once the answer is handled, no further notice.
  bool NoNoticeAfter(quorvel::test::QuorvelSession& quorvel) {
    return quorvel::test::Synchronize(quorvel.Form()) && quorvel::test::FindDialog(quorvel.Id(), L"提示") == nullptr;
  }

  quorvel::test::QuorvelDataFolder data_;
  std::string settings_;
};

TEST_F(BadLogTest, ADamagedLogIsToldOnceKeptOnNoAndSetAsideOnYes) {
  const std::string damaged(4096, '\x5A');
  ASSERT_FALSE(data_.Exists(L"ovData.dll-wal")) << "the first run closed its log";
  WriteAll(data_.File(L"ovData.dll"), damaged);
  {
    quorvel::test::QuorvelSession quorvel;
    StartProgram(quorvel);
    HWND notice = Notice(quorvel, kUnreadable);
    ASSERT_NE(notice, nullptr) << quorvel::test::Describe(quorvel.TopWindows());
    EXPECT_NE(quorvel::test::BoxText(notice).find(data_.File(L"ovData.dll")), std::wstring::npos)
        << quorvel::test::Narrow(quorvel::test::BoxText(notice));
    ASSERT_TRUE(quorvel::test::PressDialogButton(notice, IDNO, L"否"));
    EXPECT_TRUE(NoNoticeAfter(quorvel)) << "told once";
    std::string why;
    ASSERT_TRUE(quorvel.Close(why)) << why;
  }
  EXPECT_EQ(ReadAll(data_.File(L"Setting.ini")), settings_);
  EXPECT_EQ(ReadAll(data_.File(L"ovData.dll")), damaged);

  quorvel::test::QuorvelSession quorvel;
  StartProgram(quorvel);
  HWND notice = Notice(quorvel, kUnreadable);
  ASSERT_NE(notice, nullptr) << quorvel::test::Describe(quorvel.TopWindows());
  const std::wstring text = quorvel::test::BoxText(notice);
  const auto open = text.find(L"“"), close = text.find(L"”");
  ASSERT_TRUE(open != std::wstring::npos && close > open) << quorvel::test::Narrow(text);
  const std::wstring aside = text.substr(open + 1, close - open - 1);
  ASSERT_TRUE(quorvel::test::PressDialogButton(notice, IDYES, L"是"));
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return data_.Exists(aside); }));
  EXPECT_TRUE(NoNoticeAfter(quorvel));
  std::string why;
  ASSERT_TRUE(quorvel.Close(why)) << why;
  EXPECT_EQ(ReadAll(data_.File(aside)), damaged) << "kept unchanged as " << quorvel::test::Narrow(aside);
  const quorvel::Text folder = quorvel::win32::FromW(data_.Path().c_str());
  auto fresh = quorvel::test::OpenLogAsTheProgramDoes(folder, [] { return quorvel::LocalTime{}; }, quorvel::LogOpenMode::ExistingOnly);
  EXPECT_TRUE(fresh->IsOpen()) << fresh->FailureMessage();
  EXPECT_EQ(ReadAll(data_.File(L"Setting.ini")), settings_);
}

TEST_F(BadLogTest, ALogHeldByAnotherProgramOpensOnRetryOnceItIsFree) {
  quorvel::win32::UniqueHandle holder(::CreateFileW(data_.File(L"ovData.dll").c_str(), GENERIC_READ, 0, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);

  quorvel::test::QuorvelSession quorvel;
  StartProgram(quorvel);
  HWND notice = Notice(quorvel, kHeld);
  ASSERT_NE(notice, nullptr) << quorvel::test::Describe(quorvel.TopWindows());
  ASSERT_TRUE(quorvel::test::PressDialogButton(notice, IDRETRY, L"重试"));
  notice = Notice(quorvel, kHeld, notice);
  ASSERT_NE(notice, nullptr) << "still held: asked again";
  holder.Reset();
  ASSERT_TRUE(quorvel::test::PressDialogButton(notice, IDRETRY, L"重试"));
  // Open in WAL mode: its write-ahead log appears beside it.
  EXPECT_TRUE(quorvel::test::WaitUntil([&] { return data_.Exists(L"ovData.dll-wal"); }));
  EXPECT_TRUE(NoNoticeAfter(quorvel));
  std::string why;
  ASSERT_TRUE(quorvel.Close(why)) << why;
  EXPECT_EQ(ReadAll(data_.File(L"Setting.ini")), settings_);
}

}  // namespace
