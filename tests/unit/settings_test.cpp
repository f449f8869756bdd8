// The settings file and the reply files: layout, value forms, code pages,
// byte-order marks, atomic replacement, and the save and load of the window.
#include <gtest/gtest.h>

#include "core/settings/SettingsEncoding.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsIniFile.h"
#include "core/settings/TextLines.h"
#include "core/unattended/TimeOfDay.h"
#include "form_fixture.h"

namespace quorvel {
namespace {

using namespace quorvel::test;
using sim::SimCodePage;
using sim::SimPlatform;

// A key is the part of a line before its first equals sign, so section headers and blank lines
// drop out. Duplicates are kept, which lets the tests that count keys notice one that was written
// twice.
std::vector<Text> KeysOf(const Text& iniText) {
  std::vector<Text> keys;
  for (const Text& line : SplitLines(iniText))
    if (const auto eq = line.find(u'='); eq != Text::npos) keys.push_back(line.substr(0, eq));
  return keys;
}

TEST(IniFile, KeepsForeignKeysAndSectionsAndUpdatesInPlace) {
  IniFile ini = IniFile::Parse(
      u"; written by hand\r\n"
      u"stray=before any section\r\n"
      u"[Other]\r\n"
      u"  Colour = blue  \r\n"
      u"[setting]\r\n"
      u"GlobalFile=<文件名>\r\n"
      u"Extra=kept\n"
      u"ckAutoRun=1\r\n"
      u"\r\n");
  // Section and key are found without regard to case, and the line keeps its place and its own
  // spelling: the result is "ckAutoRun=0" under "[setting]", not a second entry in capitals.
  ini.WriteString(u"SETTING", u"CKAUTORUN", u"0");
  ini.WriteString(u"SETTING", u"GlobalPath", u"D:\\");
  ini.WriteString(u"New", u"a", u"b");
  // Writing normalises the text: the comment and the key before any section are gone, the spaces
  // around "Colour = blue" are trimmed, the lone line feed after "Extra=kept" becomes a full line
  // end, and a blank line closes each section. A new key goes to the end of its section and a new
  // section to the end of the file.
  EXPECT_EQ(ini.Serialise(),
            u"[Other]\r\nColour=blue\r\n\r\n"
            u"[setting]\r\nGlobalFile=<文件名>\r\nExtra=kept\r\nckAutoRun=0\r\nGlobalPath=D:\\\r\n\r\n"
            u"[New]\r\na=b\r\n\r\n");
  EXPECT_EQ(ini.ReadString(u"other", u"COLOUR"), u"blue");
  EXPECT_FALSE(ini.ValueExists(u"SETTING", u"stray"));
}

TEST(IniFile, APresentEmptyValueIsNotAnAbsentOne) {
  const IniFile ini = IniFile::Parse(u"[SETTING]\r\nGlobalStyle=\r\n");
  // The caller has to be able to tell the two apart: an empty GlobalStyle is a choice the user can
  // make and must not be replaced by the default on loading.
  EXPECT_EQ(ini.ReadString(u"SETTING", u"GlobalStyle"), u"");
  EXPECT_EQ(ini.ReadString(u"SETTING", u"GlobalFile"), std::nullopt);
}

TEST(ParseIniInteger, ReadsDecimalAndHexadecimalAndNothingElse) {
  struct Case {
    Text text;
    std::optional<std::int32_t> value;
  };
  // Hexadecimal takes the full 32 bits and wraps, so 0xFFFFFFFF reads as -1, while the decimal
  // 2147483648 is one too large and gives no value. A bare "0x" has no digits and gives none
  // either.
  const std::vector<Case> cases = {
      {u"5", 5},        {u"-1", -1},        {u"0x1F", 31},           {u"0XfF", 255},      {u"0xFFFFFFFF", -1},
      {u"", {}},        {u"abc", {}},       {u"1.5", {}},            {u"0x", {}},         {u"2147483648", {}},
      {u"-2147483648", INT32_MIN},          {u"<日期>\\<昵称>", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << TextToUtf8(c.text);
}

TEST(TimeOfDay, WritesAndReadsInTheUsersLongTimeFormat) {
  const LongTimeFormat german{u"HH:mm:ss", u"", u""};
  const LongTimeFormat chinese{u"tt h:mm:ss", u"上午", u"下午"};
  const LongTimeFormat american{u"h:mm:ss tt", u"AM", u"PM"};
  const LongTimeFormat finnish{u"H.mm.ss", u"", u""};
  const TimeOfDay t{15, 38, 0};
  EXPECT_EQ(FormatTimeOfDay(t, german), u"15:38:00");
  EXPECT_EQ(FormatTimeOfDay(t, chinese), u"下午 3:38:00");
  // Hour 0 is written as 12 on a 12-hour clock, just as hour 15 becomes 3 in the Chinese format
  // above. The AM or PM text is what lets the loop below get the same hour back.
  EXPECT_EQ(FormatTimeOfDay({0, 5, 9}, american), u"12:05:09 AM");
  EXPECT_EQ(FormatTimeOfDay(t, finnish), u"15.38.00");
  for (const auto& f : {german, chinese, american, finnish})
    EXPECT_EQ(ParseTimeOfDay(FormatTimeOfDay(t, f), f), t) << TextToUtf8(f.picture);
  // Reading is looser than writing: "HH" writes two digits but accepts one. The separator, the
  // hour's range and the end of the text are still checked, as the failures below show.
  EXPECT_EQ(ParseTimeOfDay(u"9:05:00", german), (TimeOfDay{9, 5, 0}));
  // Text from one format that another cannot read.
  EXPECT_EQ(ParseTimeOfDay(u"15:38:00", finnish), std::nullopt);
  EXPECT_EQ(ParseTimeOfDay(u"下午 3:38:00", german), std::nullopt);
  EXPECT_EQ(ParseTimeOfDay(u"25:00:00", german), std::nullopt);
  EXPECT_EQ(ParseTimeOfDay(u"15:38:00 x", german), std::nullopt);
}

TEST(SettingsEncoding, ByteOrderMarksChooseTheEncodingOverTheCodePage) {
  SimCodePage western;
  struct Case {
    const char* label;
    std::string bytes;
  };
  // The literals are split after a mark because a hexadecimal escape would swallow the "a" that
  // follows as one more digit. The UTF-16 strings need an explicit length, 2 bytes of mark plus 3
  // characters of 2 bytes, as they would otherwise end at their first zero byte.
  const std::vector<Case> cases = {
      {"UTF-8", "\xEF\xBB\xBF" "a=\xE6\x94\xB6"},
      {"UTF-16 LE", std::string("\xFF\xFE" "a\0=\0\x36\x65", 8)},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0=\x65\x36", 8)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeSettingsText(western, c.bytes), u"a=收") << c.label;
  // Without a mark the code page decides: byte E9 is "é" on the Western page.
  EXPECT_EQ(DecodeSettingsText(western, "Jos\xE9"), u"José");
  SimCodePage chinese(SimCodePage::Kind::Chinese936);
  EXPECT_EQ(DecodeSettingsText(chinese, "\xCA\xD5\xBC\xFE"), u"收件");
}

TEST(SettingsEncoding, HalfASurrogatePairReadsAsTheReplacementCharacter) {
  SimCodePage western;
  // "a", a lone high half, "b", a lone low half, then a whole pair (U+1F600).
  const std::string le("\xFF\xFE" "a\0\x3D\xD8" "b\0\x00\xDE" "\x3D\xD8\x00\xDE", 14);
  // The 14 bytes are the mark, four single units and one pair. The high half D83D is followed by
  // "b" and the low half DE00 by another high half, so neither may be joined to its neighbour.
  const Text read = DecodeSettingsText(western, le);
  EXPECT_EQ(read, u"a\uFFFDb\uFFFD\U0001F600");
  // What the next save writes reads back the same.
  EXPECT_EQ(DecodeSettingsText(western, EncodeSettingsText(western, read)), read);
  // A surrogate written as UTF-8 (ED B0 80) is no more than half a pair either.
  const Text utf8 = DecodeSettingsText(western, "\xEF\xBB\xBF" "k=\xED\xB0\x80");
  // Only the key and the absence of the surrogate are required. How many replacement characters
  // the three bad bytes turn into is left open.
  EXPECT_EQ(utf8.substr(0, 2), u"k=");
  EXPECT_EQ(utf8.find_first_of(u"\xD800\xDC00"), Text::npos);
  EXPECT_EQ(DecodeSettingsText(western, EncodeSettingsText(western, utf8)), utf8);
}

TEST(SettingsEncoding, TheTextEndsAtItsFirstZeroInEveryEncoding) {
  // A control shows a text up to its zero; what follows must not steer where
  // files go ("GlobalPath=D:\\in<NUL>\\..\\..") nor ride along in a reply.
  SimCodePage western;
  // The lengths are given in full so that the bytes after the zero really are in the input: in the
  // first string 16 characters, the zero, then 5 more. In UTF-16 the end is a zero unit of two
  // bytes, not the zero byte that half of each ASCII character has.
  const std::vector<std::string> files = {
      std::string("GlobalPath=D:\\in\0\\..\\x", 22),
      std::string("\xEF\xBB\xBF" "GlobalPath=D:\\in\0\\..", 23),
      std::string("\xFF\xFE" "G\0=\0D\0:\0\\\0i\0n\0\0\0.\0", 20),
  };
  for (const auto& bytes : files) {
    const Text text = DecodeSettingsText(western, bytes);
    EXPECT_EQ(text.find(u'\0'), Text::npos) << bytes.size();
    // Checking the end as well as the missing zero shows that the text is cut right at the zero
    // and that nothing before it is lost.
    EXPECT_TRUE(text.ends_with(u"D:\\in")) << TextToUtf8(text);
  }
}

TEST(SettingsEncoding, WritesTheCodePageWhenItCanAndUtf8WithAMarkWhenItCannot) {
  struct Case {
    const char* label;
    SimCodePage::Kind kind;
    Text text;
    std::string bytes;
  };
  // The choice depends on the text and the page together: "José" fits the Western page but not the
  // Chinese one, and "收件" the other way round. The mark is what makes the UTF-8 form readable
  // later under any page.
  const std::vector<Case> cases = {
      {"Western text, Western page", SimCodePage::Kind::Western1252, u"José", "Jos\xE9"},
      {"Chinese text, Chinese page", SimCodePage::Kind::Chinese936, u"收件", "\xCA\xD5\xBC\xFE"},
      {"Chinese text, Western page", SimCodePage::Kind::Western1252, u"收件", "\xEF\xBB\xBF\xE6\x94\xB6\xE4\xBB\xB6"},
      {"accented text, Chinese page", SimCodePage::Kind::Chinese936, u"José", "\xEF\xBB\xBFJos\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SimCodePage page(c.kind);
    EXPECT_EQ(EncodeSettingsText(page, c.text), c.bytes) << c.label;
  }
}

TEST(SettingsFile, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
  SimPlatform s;
  const std::string old = "[SETTING]\r\nckAutoRun=1\r\nGlobalPath=D:\\\r\n\r\n";
  s.files.AddFile(kSettingsPath, old);
  SettingsFile ini(s.files, s.codePage);
  ini.SetPath(kSettingsPath);
  ini.WriteBool(kSettingsSection, u"ckAutoRun", false);
  ini.WriteString(kSettingsSection, u"GlobalPath", u"E:\\");
  // The crash is set up after the two writes, which only change the values in memory. The file
  // itself is touched by Flush.
  s.files.CrashBeforeNextRename();
  EXPECT_FALSE(ini.Flush());
  EXPECT_EQ(FileBytes(s, kSettingsPath), old);
  // The simulated crash strikes one rename only, and the failed Flush has kept the pending values,
  // so the same object can save them now.
  EXPECT_TRUE(ini.Flush());  // the next save replaces it whole
  EXPECT_EQ(FileBytes(s, kSettingsPath), "[SETTING]\r\nckAutoRun=0\r\nGlobalPath=E:\\\r\n\r\n");
}

TEST(SettingsFile, AFileThatCannotBeReadIsNeverOverwritten) {
  SimPlatform s;
  const std::string locked = "[SETTING]\r\nmine=1\r\n";
  s.files.AddFile(kSettingsPath, locked);
  s.files.DenyReads(kSettingsPath);
  const auto before = s.files.GetFileInfo(kSettingsPath);
  // Moving the clock on makes a rewrite visible: without it, a file written again at the same
  // moment would carry the same time as before.
  s.clock.Advance(5000);
  SettingsFile ini(s.files, s.codePage);
  ini.SetPath(kSettingsPath);
  // The write itself already fails. Taking the unreadable file for an empty one would let the next
  // Flush replace "mine=1" with the new key alone.
  EXPECT_FALSE(ini.WriteBool(kSettingsSection, u"ckAutoRun", true));
  EXPECT_FALSE(ini.Flush());
  EXPECT_EQ(ini.Error(), u"Cannot open file \"" + kSettingsPath + u"\"");
  const auto after = s.files.GetFileInfo(kSettingsPath);
  EXPECT_EQ(after->lastWriteTime, before->lastWriteTime);
  EXPECT_EQ(after->size, locked.size());
}

// --- The window's save and load -------------------------------------------

TEST(WindowSettings, TheFirstCloseWritesTheFourteenKeysInOrderAndTheReplyFiles) {
  SimPlatform s;
  PrepareMachine(s);
  // The defaults contain Chinese text. On this page they fit, so the files are expected in the
  // page's bytes without a mark.
  s.codePage.SetKind(SimCodePage::Kind::Chinese936);
  {
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    ASSERT_TRUE(run.CloseAnsweringNo());
  }
  // EdtCkFileTime, EdtShutWeek and EdtShutDelay are stored as positions in their lists, not as the
  // text shown, while GlobalStyle and GlobalFile are stored as text.
  const std::string expected =
      "[SETTING]\r\nckAutoRun=0\r\nckAutoStart=0\r\nEdtCkFileTime=2\r\nEdtShutWeek=0\r\nEdtShutDelay=0\r\n"
      "ckStartMin=0\r\nCkStart=0\r\nckEnd=0\r\nckFail=0\r\n"
      "GlobalStyle=<\xC8\xD5\xC6\xDA>\\<\xEA\xC7\xB3\xC6>\r\nGlobalFile=<\xCE\xC4\xBC\xFE\xC3\xFB>\r\n"
      "ckAutoShutDown=0\r\nEdtShutTime=15:38:00\r\nGlobalPath=C:\\Users\\me\\Desktop\\\r\n\r\n";
  EXPECT_EQ(FileBytes(s, kSettingsPath), expected);
  EXPECT_EQ(KeysOf(s.codePage.FromAnsi(FileBytes(s, kSettingsPath))).size(), 14u);
  EXPECT_EQ(s.codePage.FromAnsi(FileBytes(s, kDataFolder + u"EdtSatrtMsg.dat")), u"开始接收文件:<文件名>\r\n");
  EXPECT_EQ(s.codePage.FromAnsi(FileBytes(s, kDataFolder + u"EdtEndMsg.dat")), u"接收文件完成:\r\n<文件名>\r\n");
  EXPECT_EQ(s.codePage.FromAnsi(FileBytes(s, kDataFolder + u"EdtFailMsg.dat")), u"接收文件失败:\r\n<文件名>\r\n");
  EXPECT_FALSE(s.files.FileExists(kDataFolder + u"EdtLog.dat"));
}

TEST(WindowSettings, EverySettingSurvivesARestartChineseOnAWesternPCIncluded) {
  SimPlatform s;
  PrepareMachine(s);
  s.files.AddDirectory(u"D:\\客户资料");
  {
    // The first form saves as it closes. The second one below shares only the simulated machine
    // with it, so what it shows must have come from the files.
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    run.chosenFolder = u"D:\\客户资料";
    run.Model().ChooseStorageFolder();
    run.Model().UserSelectEntry(u"GlobalStyle", 4);  // the empty entry
    run.Model().UserSelectEntry(u"GlobalFile", 1);
    run.Model().UserSelectEntry(u"EdtCkFileTime", 4);
    run.Model().UserSetChecked(u"ckEnd", true);
    run.Model().UserSetChecked(kShutdownGroup, true);
    run.Model().UserSelectEntry(u"EdtShutWeek", 7);
    run.Model().UserSetTime(u"EdtShutTime", {23, 5, 0});
    run.Model().UserSetLines(u"EdtEndMsg", {u"张三:", u"", u"<文件名> 收到"});
    // No lines at all is a valid setting: it is saved as an empty file, which must load as empty
    // and not bring back the default reply.
    run.Model().UserSetLines(u"EdtFailMsg", {});
    ASSERT_TRUE(run.CloseAnsweringNo());
  }
  // One value the Western page cannot hold turns the whole settings file into UTF-8 with a mark.
  EXPECT_TRUE(FileBytes(s, kSettingsPath).starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(FileBytes(s, kDataFolder + u"EdtFailMsg.dat"), "");

  FormRun again(s);
  ASSERT_TRUE(again.Model().SetUp());
  // The chosen folder had no backslash at its end. One is added, and the stored path keeps it.
  EXPECT_EQ(again.Control(u"GlobalPath").text, u"D:\\客户资料\\");
  EXPECT_EQ(again.Control(u"GlobalStyle").text, u"");  // not the default "<日期>\<昵称>"
  EXPECT_EQ(again.Control(u"GlobalFile").text, u"<昵称>-<文件名>");
  EXPECT_EQ(again.Control(u"EdtCkFileTime").text, u"10");
  EXPECT_TRUE(again.Control(u"ckEnd").checked);
  EXPECT_TRUE(again.Control(kShutdownGroup).checked);
  EXPECT_TRUE(again.Control(u"EdtShutWeek").enabled);
  EXPECT_EQ(again.Control(u"EdtShutWeek").text, u"星期天");
  EXPECT_EQ(again.Control(u"EdtShutTime").time, (TimeOfDay{23, 5, 0}));
  EXPECT_EQ(again.Control(u"EdtEndMsg").lines, (std::vector<Text>{u"张三:", u"", u"<文件名> 收到"}));
  EXPECT_TRUE(again.Control(u"EdtFailMsg").lines.empty());
  // Starting to receive publishes the run configuration, so this checks that the loaded folder
  // reaches it and not just the control. GlobalStyle is empty, so the template is the folder
  // alone.
  again.Model().ToggleReceiving();
  EXPECT_EQ(again.shared.runConfiguration.Get()->folderTemplate, u"D:\\客户资料\\");
}

TEST(WindowSettings, TheFailureReplyAUserWroteIsKeptWhateverItSays) {
  // The default says the file failed; a text the user keeps in the file
  // stands, the completion text an earlier version wrote there included.
  for (const Text& written : {Text(u"接收文件完成:\r\n<文件名>\r\n"), Text(u"没收到 <文件名>,请再发一次\r\n")}) {
    SimPlatform s;
    PrepareMachine(s);
    s.codePage.SetKind(SimCodePage::Kind::Chinese936);
    // ToAnsi gives no value for text the page cannot hold, so the Chinese page has to be set
    // before its result is dereferenced.
    s.files.AddFile(kDataFolder + u"EdtFailMsg.dat", *s.codePage.ToAnsi(written));
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    run.Model().UserSetChecked(u"ckFail", true);
    run.Model().ToggleReceiving();
    // The published reply has no line end after its last line, while the file has one, so it is
    // put back for the comparison.
    EXPECT_EQ(run.shared.runConfiguration.Get()->reply.failedReply + u"\r\n", written);
  }
}

TEST(WindowSettings, ForeignOrderKeysAndSectionsAreKeptAndCaseIsIgnored) {
  SimPlatform s;
  PrepareMachine(s);
  // The keys are in unusual case and order, and one value is hexadecimal. Position 7 in the
  // EdtCkFileTime list stands for the entry "100".
  s.files.AddFile(kSettingsPath,
                  "[Window]\r\nLeft=10\r\n\r\n"
                  "[setting]\r\nGLOBALPATH=D:\\\r\nckautostart=0x0\r\nOwnKey=mine\r\nCKEND=1\r\nedtcKFiletime=7\r\n");
  {
    FormRun run(s);
    ASSERT_TRUE(run.Model().SetUp());
    EXPECT_TRUE(run.Control(u"ckEnd").checked);
    EXPECT_EQ(run.Control(u"EdtCkFileTime").text, u"100");
    EXPECT_EQ(run.Control(u"GlobalPath").text, u"D:\\");
    run.Model().UserSetChecked(u"ckAutoStart", true);
    ASSERT_TRUE(run.CloseAnsweringNo());
  }
  const Text written = DecodeSettingsText(s.codePage, FileBytes(s, kSettingsPath));
  // Keys already there keep their spelling and their place, with only the changed value rewritten.
  // Those that were missing follow after them, beginning with ckAutoRun.
  EXPECT_TRUE(written.starts_with(u"[Window]\r\nLeft=10\r\n\r\n[setting]\r\n"
                                  u"GLOBALPATH=D:\\\r\nckautostart=1\r\nOwnKey=mine\r\nCKEND=1\r\nedtcKFiletime=7\r\n"
                                  u"ckAutoRun=0\r\n"))
      << TextToUtf8(written);
  // The prefix check stops at the first added key. The total of 16 would be exceeded if a key were
  // added again in our spelling beside the user's.
  EXPECT_EQ(KeysOf(written).size(), 2u + 14u);  // Left and OwnKey besides ours
}

TEST(WindowSettings, ValuesThatCannotBeReadFallBackToTheDefaults) {
  SimPlatform s;
  PrepareMachine(s);
  const LongTimeFormat finnish{u"H.mm.ss", u"", u""};
  // Written under a 24-hour "HH:mm:ss" format, read under the Finnish one.
  s.files.AddFile(kSettingsPath,
                  "[SETTING]\r\nEdtShutTime=21:15:00\r\nckEnd=yes\r\nEdtShutDelay=x\r\nEdtCkFileTime=99\r\n");
  FormRun run(s, finnish);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_EQ(run.Control(u"EdtShutTime").time, (TimeOfDay{15, 38, 0}));
  EXPECT_FALSE(run.Control(u"ckEnd").checked);
  EXPECT_EQ(run.Control(u"EdtShutDelay").text, u"30");
  EXPECT_EQ(run.Control(u"EdtCkFileTime").itemIndex, -1);  // as the list control takes an index beyond its items
}

TEST(WindowSettings, ByteOrderMarkedFilesAreReadOnAnyCodePage) {
  SimPlatform s;
  PrepareMachine(s);
  s.codePage.SetKind(SimCodePage::Kind::Chinese936);
  const Text ini = u"[SETTING]\r\nGlobalPath=D:\\José\\\r\n";
  std::string utf16 = "\xFF\xFE";
  // Each character is written low byte first, to match the FF FE mark. The "é" in the path is not
  // on the Chinese page, so reading these bytes by the code page would spoil it.
  for (const char16_t c : ini) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  s.files.AddFile(kSettingsPath, utf16);
  s.files.AddFile(kDataFolder + u"EdtSatrtMsg.dat", "\xEF\xBB\xBF" "Jos\xC3\xA9 \xE6\x94\xB6\r\n");
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  EXPECT_EQ(run.Control(u"GlobalPath").text, u"D:\\José\\");
  EXPECT_EQ(run.Control(u"EdtSatrtMsg").lines, std::vector<Text>{u"José 收"});
}

TEST(WindowSettings, ACrashDuringTheSaveLeavesTheOldFilesWhole) {
  SimPlatform s;
  PrepareMachine(s);
  const std::string oldIni = "[SETTING]\r\nckEnd=1\r\n\r\n";
  const std::string oldMsg = "old\r\n";
  s.files.AddFile(kSettingsPath, oldIni);
  s.files.AddFile(kDataFolder + u"EdtSatrtMsg.dat", oldMsg);
  FormRun run(s);
  ASSERT_TRUE(run.Model().SetUp());
  run.Model().UserSetChecked(u"ckEnd", false);
  run.Model().UserSetLines(u"EdtSatrtMsg", {u"new"});
  // Both files have pending changes, but only the next rename fails. That the reply file is old
  // too shows that the save stops at the first failure instead of going on to the remaining files.
  s.files.CrashBeforeNextRename();
  EXPECT_FALSE(run.CloseAnsweringNo());
  EXPECT_EQ(FileBytes(s, kSettingsPath), oldIni);
  EXPECT_EQ(FileBytes(s, kDataFolder + u"EdtSatrtMsg.dat"), oldMsg);
}

}  // namespace
}  // namespace quorvel
