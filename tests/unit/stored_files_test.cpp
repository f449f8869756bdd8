// A data folder written by an earlier build is read whole by this one: every
// settings key, every reply file and every log row and column keeps its name
// and its value. The files are in stored-files/ (see its README.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings/LogPasswordSetting.h"
#include "form_fixture.h"
#include "log/LogKey.h"
#include "tests/support/EmbeddedFile.h"
#include "tests/support/TempFolder.h"

namespace quorvel::test {
extern const std::vector<EmbeddedFile> kStoredFiles;
}  // namespace quorvel::test

namespace quorvel {
namespace {

using namespace quorvel::test;
using quorvel::test::kStoredFiles;
using sim::SimCodePage;
using sim::SimPlatform;

const std::string kSettingsFolder = "password-in-settings/";
const std::string kKeyFileFolder = "key-beside-log/";

std::vector<const quorvel::test::EmbeddedFile *> FilesIn(const std::string &folder) {
  std::vector<const quorvel::test::EmbeddedFile *> files;
  for (const auto &f : kStoredFiles)
    if (f.path.starts_with(folder)) files.push_back(&f);
  return files;
}

// The folder's files in the simulated data folder.
void PutIntoDataFolder(SimPlatform &s, const std::string &folder) {
  s.files.AddDirectory(kDataFolder);
  for (const auto *f : FilesIn(folder))
    s.files.AddFile(kDataFolder + Utf8ToText(f->path.substr(folder.size())), f->bytes);
}

// The folder's files on the disk, for the log, which SQLite opens there.
void PutOnDisk(const TempFolder &disk, const std::string &folder) {
  for (const auto *f : FilesIn(folder))
    std::ofstream(disk.Path() / f->path.substr(folder.size()), std::ios::binary) << f->bytes;
}

std::string Bytes(const std::string &path) {
  for (const auto &f : kStoredFiles)
    if (f.path == path) return f.bytes;
  return "<missing " + path + ">";
}

TEST(StoredFiles, EverySettingAndReplyFileOfAnEarlierBuildIsReadAndWrittenBackUnchanged) {
  ASSERT_EQ(FilesIn(kSettingsFolder).size(), 5u);
  SimPlatform s;
  PrepareMachine(s);
  s.codePage.SetKind(SimCodePage::Kind::Chinese936);
  s.files.AddDirectory(u"D:\\客户资料");
  PutIntoDataFolder(s, kSettingsFolder);

  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_TRUE(run.Control(u"ckAutoRun").checked);
  EXPECT_TRUE(run.Control(u"ckAutoStart").checked);
  EXPECT_EQ(run.Control(u"EdtCkFileTime").text, u"10");
  EXPECT_TRUE(run.Control(u"ckStartMin").checked);
  EXPECT_TRUE(run.Control(u"CkStart").checked);
  EXPECT_TRUE(run.Control(u"ckEnd").checked);
  EXPECT_TRUE(run.Control(u"ckFail").checked);
  EXPECT_EQ(run.Control(u"GlobalStyle").text, u"<昵称>\\<日期>");
  EXPECT_EQ(run.Control(u"GlobalFile").text, u"<昵称>-<文件名>");
  EXPECT_TRUE(run.Control(u"ckAutoShutDown").checked);
  EXPECT_EQ(run.Control(u"EdtShutWeek").text, u"星期天");
  EXPECT_EQ(run.Control(u"EdtShutDelay").itemIndex, 2);
  EXPECT_EQ(run.Control(u"EdtShutTime").time, (TimeOfDay{23, 5, 0}));
  EXPECT_EQ(run.Control(u"GlobalPath").text, u"D:\\客户资料\\");
  EXPECT_EQ(run.Control(u"EdtSatrtMsg").lines, (std::vector<Text>{u"您好，正在接收:<文件名>"}));
  EXPECT_EQ(run.Control(u"EdtEndMsg").lines, (std::vector<Text>{u"<昵称>:", u"", u"<文件名> 已收到"}));
  EXPECT_EQ(run.Control(u"EdtFailMsg").lines, (std::vector<Text>{u"<文件名> 没有收到，请再发一次"}));
  EXPECT_EQ(LogPasswordOf(s.codePage, FileBytes(s, kSettingsPath)), TextToUtf8(u"客户档案2026"));

  // What receiving, switched on at the start, takes from them.
  ASSERT_TRUE(run.Model().Receiving());  // CkStart
  const auto config = run.shared.runConfiguration.Get();
  EXPECT_EQ(config->folderTemplate, u"D:\\客户资料\\<昵称>\\<日期>\\");
  EXPECT_EQ(config->saveName, u"<昵称>-<文件名>");
  EXPECT_EQ(config->reply.startReply, u"您好，正在接收:<文件名>");
  EXPECT_EQ(config->reply.receivedReply, u"<昵称>:\r\n\r\n<文件名> 已收到");
  EXPECT_EQ(config->reply.failedReply, u"<文件名> 没有收到，请再发一次");
  EXPECT_TRUE(config->reply.replyOnStart && config->reply.replyOnReceived && config->reply.replyOnFailure);
  // Written before there were receive rules: every offer is accepted.
  EXPECT_EQ(config->rules.chatMode, ChatRuleMode::Every);
  EXPECT_TRUE(config->rules.chats.empty());
  EXPECT_TRUE(config->rules.refusedTypes.empty());
  EXPECT_TRUE(config->rules.folders);

  // A save writes every key and file back as it stood, the user's own
  // LogPassword line included, and adds no key of the rules left as they were.
  run.Model().ToggleReceiving();
  ASSERT_TRUE(run.CloseAnsweringNo());
  for (const char* name : {"Setting.ini", "EdtSatrtMsg.dat", "EdtEndMsg.dat", "EdtFailMsg.dat"})
    EXPECT_EQ(FileBytes(s, kDataFolder + Utf8ToText(name)), Bytes(kSettingsFolder + name)) << name;
}

LocalTime Now() { return {2026, 12, 18, 7, 0, 0, 0, 5}; }

// The three rows both earlier logs were written with.
std::vector<ReceiveRow> RowsWritten() {
  const Text date = u"2026-12-18 06:30:05";
  return {
      {3, 0, date, u"123456789", u"张三", u"D:\\客户资料\\2026-12-18\\张三\\", u"photos", u"张三-photos", 0, false,
       u""},
      {2, 0, date, u"987654321", u"Bob", u"D:\\客户资料\\2026-12-18\\Bob\\", u"setup.exe", u"Bob-setup.exe", 3, true,
       u"保存对话框没有打开；客户端重新启动"},
      {1, 1, date, u"123456789", u"张三", u"D:\\客户资料\\2026-12-18\\张三\\", u"报价单.xlsx", u"张三-报价单.xlsx", 0,
       false, u""},
  };
}

TEST(StoredFiles, AnEarlierBuildsLogOpensWithThePasswordInItsSettingsAndShowsEveryRow) {
  TempFolder disk;
  PutOnDisk(disk, kSettingsFolder);
  SimPlatform s;
  s.codePage.SetKind(SimCodePage::Kind::Chinese936);
  const std::string settings = Bytes(kSettingsFolder + "Setting.ini");
  ReceiveLogKeys keys(
      disk.AsDataFolder(), [&] { return LogPasswordOf(s.codePage, settings); }, s.dataProtection, Now);
  auto log = keys.Open(LogOpenMode::ExistingOnly);
  ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
  EXPECT_EQ(log->ReadRows(RowScope::All, 0, 10), RowsWritten());
  EXPECT_EQ(log->ReceivedCount(), 1);
  EXPECT_EQ(log->FindEarlierTarget(u"123456789", u"报价单.xlsx"), (EarlierTarget{1, u"张三-报价单.xlsx"}));
  EXPECT_EQ(log->CheckIntegrity(), "ok");
}

TEST(StoredFiles, AnEarlierBuildsLogOpensWithTheKeyFileBesideItAndShowsEveryRow) {
  TempFolder disk;
  PutOnDisk(disk, kKeyFileFolder);
  SimPlatform s;  // the same simulated user the key was wrapped for
  ReceiveLogKeys keys(
      disk.AsDataFolder(), [] { return std::optional<std::string>{}; }, s.dataProtection, Now);
  auto log = keys.Open(LogOpenMode::ExistingOnly);
  ASSERT_TRUE(log->IsOpen()) << log->FailureMessage();
  EXPECT_EQ(log->ReadRows(RowScope::All, 0, 10), RowsWritten());
  EXPECT_TRUE(std::filesystem::exists(disk.Path() / "ovData.key"));
}

}  // namespace
}  // namespace quorvel
