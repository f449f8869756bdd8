// The mark of origin and the user's data protection against the running
// system. Under Wine, whose folders keep no named streams and which has no
// attachment services, the mark is refused and says why, and nothing is
// written beside the file; on Windows it is written and reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "Win32TestSupport.h"
#include "platform/win32/Win32DataProtection.h"
#include "platform/win32/Win32FileOrigin.h"
#include "platform/win32/WinText.h"

namespace {

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FileOriginWin32Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr)); }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
  }
  std::wstring folder_ = quorvel::test::TempPath(L"quorvel-origin");
};

TEST_F(FileOriginWin32Test, AReceivedFileIsMarkedOrLeftAsItWasWithTheReason) {
  const std::wstring file = folder_ + L"\\报价单.docx";
  {
    std::ofstream out(std::filesystem::path(file), std::ios::binary);
    out << "document";
  }
  quorvel::win32::Win32FileOrigin origin;
  const quorvel::FileMark mark = origin.MarkFromInternet(quorvel::win32::FromW(file.c_str()), u"qq-chat:10001/%E5%BC%A0%E4%B8%89");
  EXPECT_EQ(ReadAll(file), "document") << "the file itself is never changed";
  if (mark.outcome == quorvel::FileMarkOutcome::Marked) {
    const std::string stream = ReadAll(file + L":Zone.Identifier");
    EXPECT_NE(stream.find("ZoneId=3"), std::string::npos) << stream;
    EXPECT_NE(stream.find("ReferrerUrl=qq-chat:10001/%E5%BC%A0%E4%B8%89\r\n"), std::string::npos) << stream;
  } else {
    ASSERT_EQ(mark.outcome, quorvel::FileMarkOutcome::NotMarked);
    EXPECT_EQ(mark.error, static_cast<std::uint32_t>(ERROR_NOT_SUPPORTED));
  }
  // Whatever the file system, the folder holds the file alone: no stream
  // taken for a file of its own.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder_))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(origin.MarkFromInternet(quorvel::win32::FromW((folder_ + L"\\gone.txt").c_str()), u"x").outcome,
            quorvel::FileMarkOutcome::NotMarked);
}

TEST(DataProtectionWin32Test, ASecretComesBackForThisUserAndNothingElseOpens) {
  quorvel::win32::Win32DataProtection protection;
  const std::string secret = "0123456789abcdef0123456789abcdef";
  const auto wrapped = protection.Protect(secret);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->find(secret), std::string::npos);
  EXPECT_EQ(protection.Unprotect(*wrapped), std::optional<std::string>(secret));
  EXPECT_FALSE(protection.Unprotect(wrapped->substr(0, wrapped->size() / 2)));
  EXPECT_FALSE(protection.Unprotect("not a wrapped secret"));
  const auto a = protection.RandomBytes(32), b = protection.RandomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
}

}  // namespace
