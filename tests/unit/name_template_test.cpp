// Nicks, name templates and collision-free targets.
#include <gtest/gtest.h>

#include "core/NameTemplate.h"
#include "core/TargetClaims.h"
#include "platform/TextUtil.h"
#include "platform/sim/SimPlatform.h"

namespace qv {
namespace {

using sim::SimPlatform;

TEST(ChatTitleToNick, GroupTitlesEndBeforeTheMark) {
  const std::vector<std::pair<Text, Text>> cases = {
      {u"张三等3人会话", u"张三"}, {u"张三", u"张三"},   {u"等会话", u""},
      {u"李四等", u"李四等"},       {u"会话 等", u"会话 "}, {u" a ", u" a "},
  };
  for (const auto& [title, nick] : cases) EXPECT_EQ(ChatTitleToNick(title), nick) << TextToUtf8(title);
}

struct ExpandCase {
  Text tmpl;
  Text nick;
  Text qq;
  Text file;
  Text expected;
};

TEST(ExpandNameTemplate, ReplacesTokensInOrder) {
  SimPlatform s({2015, 7, 23, 8, 5, 9, 0, 4});
  const std::vector<ExpandCase> cases = {
      {u"<昵称>", u"a/b:c?", u"1", u"x", u"abc"},
      {u"<昵称>", u"what?", u"1", u"x", u"what"},
      {u"<日期>\\<昵称>\\", u"张三", u"1", u"x", u"2015-07-23\\张三\\"},
      {u"<QQ>-<文件名>", u"n", u"0", u"a.txt", u"0-a.txt"},
      {u"<日期>_<日期>", u"", u"", u"", u"2015-07-23_2015-07-23"},
      {u"<年><月><日>", u"", u"", u"", u"20150723"},
      {u"<qq>-<文件名>", u"", u"9", u"a.txt", u"<qq>-a.txt"},  // tokens are case-sensitive
      {u"<昵称>-<文件名>", u"", u"9", u"a.txt", u"-a.txt"},
      {u"<文件名>", u"", u"1", u"<昵称><日期>.txt", u"_昵称__日期_.txt"},  // the offered name is never expanded
      {u"", u"n", u"1", u"a.txt", u""},
      {u"<昵称>", u"\x01tab\tname", u"1", u"", u"\x01tab\tname"},  // only the nine characters go
  };
  for (const auto& c : cases) {
    TSaveFile offer;
    offer.Nick = c.nick;
    offer.QQ = c.qq;
    offer.RevFile = c.file;
    EXPECT_EQ(ExpandNameTemplate(s, c.tmpl, offer), c.expected) << TextToUtf8(c.tmpl) << " / " << TextToUtf8(c.nick);
  }
}

TEST(SafeOfferedName, KeepsOrdinaryNamesAndPinsHostileOnesInsideTheFolder) {
  const std::vector<std::pair<Text, Text>> cases = {
      {u"a.txt", u"a.txt"},
      {u"报价 2015(1).doc", u"报价 2015(1).doc"},
      {u"archive.tar.gz", u"archive.tar.gz"},
      {u".bashrc", u".bashrc"},
      {u"photos", u"photos"},
      {u"..\\..\\Startup", u".._.._Startup"},
      {u"C:\\Windows\\x", u"C__Windows_x"},
      {u"a\\..\\..\\b.txt", u"a_.._.._b.txt"},
      {u"../../etc/passwd", u".._.._etc_passwd"},
      {u"a.txt:stream", u"a.txt_stream"},
      {u"*.exe", u"_.exe"},
      {u"\\\\server\\share\\x", u"__server_share_x"},
      {u"..", u"_"},
      {u".", u"_"},
      {u"a.txt. . ", u"a.txt"},
      {u"CON", u"_CON"},
      {u"nul.txt", u"_nul.txt"},
      {u"COM1", u"_COM1"},
      {u"lpt9.tar.gz", u"_lpt9.tar.gz"},
      {u"CONSOLE.txt", u"CONSOLE.txt"},
      {u"COM0", u"COM0"},
      {u"", u""},
  };
  for (const auto& [offered, safe] : cases) EXPECT_EQ(SafeOfferedName(offered), safe) << TextToUtf8(offered);
}

TEST(CleanNick, DotsAndDevicesCannotNameAFolderOutside) {
  EXPECT_EQ(CleanNick(u".."), u"_");
  EXPECT_EQ(CleanNick(u"aux"), u"_aux");
  EXPECT_EQ(CleanNick(u"张三. "), u"张三");
  EXPECT_EQ(CleanNick(u""), u"");
}

TEST(UniqueTargetName, NumbersFilesAfterTheBase) {
  struct Case {
    std::vector<Text> existing;
    Text name;
    Text expected;
  };
  const std::vector<Case> cases = {
      {{}, u"a.txt", u"D:\\x\\a.txt"},
      {{u"D:\\x\\a.txt", u"D:\\x\\a(1).txt"}, u"a.txt", u"D:\\x\\a(2).txt"},
      {{u"D:\\x\\A.TXT"}, u"a.txt", u"D:\\x\\a(1).txt"},  // the file system ignores case
      {{u"D:\\x\\archive.tar.gz"}, u"archive.tar.gz", u"D:\\x\\archive.tar(1).gz"},
      {{u"D:\\x\\b.txt"}, u"sub\\b.txt", u"D:\\x\\b(1).txt"},  // only the file-name part counts
  };
  for (const auto& c : cases) {
    SimPlatform s;
    for (const auto& f : c.existing) s.files.AddFile(f);
    EXPECT_EQ(UniqueTargetName(s, u"D:\\x\\", c.name), c.expected) << TextToUtf8(c.name);
    EXPECT_FALSE(s.files.FileExists(c.expected));
  }
}

TEST(UniqueTargetName, FoldersGoUnderTheFolderOrANewNumberedOne) {
  SimPlatform s;
  EXPECT_EQ(UniqueTargetName(s, u"D:\\x\\", u"photos"), u"D:\\x\\");
  s.files.AddDirectory(u"D:\\x\\photos");
  EXPECT_EQ(UniqueTargetName(s, u"D:\\x\\", u"photos"), u"D:\\x\\photos(1)\\");
  EXPECT_TRUE(s.files.DirectoryExists(u"D:\\x\\photos(1)"));
  EXPECT_EQ(UniqueTargetName(s, u"D:\\x\\", u"photos"), u"D:\\x\\photos(2)\\");
}

TEST(UniqueTargetName, SkipsTargetsOfRunningTransfersAsIfTheyStoodOnDisk) {
  // A running transfer has nothing at its target yet; the client renames its
  // temporary file over the target only at the end.
  struct Case {
    std::vector<Text> inUse;
    Text name;
    Text expected;
  };
  const std::vector<Case> cases = {
      {{u"D:\\X\\A.TXT"}, u"a.txt", u"D:\\x\\a(1).txt"},
      {{u"D:\\x\\a.txt", u"D:\\x\\a(1).txt"}, u"a.txt", u"D:\\x\\a(2).txt"},
      {{u"D:\\x\\b.txt"}, u"a.txt", u"D:\\x\\a.txt"},
      {{u"D:\\x\\photos"}, u"photos", u"D:\\x\\photos(1)\\"},
      {{u"D:\\x\\photos", u"D:\\x\\photos(1)\\photos"}, u"photos", u"D:\\x\\photos(2)\\"},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    auto claims = std::make_shared<TargetClaims>();
    std::vector<TargetClaims::Claim> held;
    for (const auto& path : c.inUse) held.push_back(claims->Take(path));
    const auto inUse = [&claims](const Text& path) { return claims->IsClaimed(path); };
    EXPECT_EQ(UniqueTargetName(s, u"D:\\x\\", c.name, inUse), c.expected) << TextToUtf8(c.name);
  }
}

TEST(TargetClaims, AClaimEndsWithItsLastCopy) {
  auto claims = std::make_shared<TargetClaims>();
  TargetClaims::Claim first = claims->Take(u"D:\\x\\a.txt");
  TargetClaims::Claim second = claims->Take(u"D:\\x\\a.txt");
  TargetClaims::Claim copy = first;
  EXPECT_TRUE(claims->IsClaimed(u"d:\\X\\A.txt"));
  first.reset();
  second.reset();
  EXPECT_TRUE(claims->IsClaimed(u"D:\\x\\a.txt")) << "a copy still holds it";
  copy.reset();
  EXPECT_FALSE(claims->IsClaimed(u"D:\\x\\a.txt"));
}

TEST(UniqueTargetName, CreatesAMissingFolderFirst) {
  SimPlatform s;
  EXPECT_EQ(UniqueTargetName(s, u"D:\\收件\\2015-07-23\\张三\\", u"a.txt"), u"D:\\收件\\2015-07-23\\张三\\a.txt");
  EXPECT_TRUE(s.files.DirectoryExists(u"D:\\收件\\2015-07-23\\张三"));
}

TEST(UniqueTargetName, HostileOfferedNamesStayInsideTheExpandedFolder) {
  SimPlatform s;
  TSaveFile offer;
  offer.Nick = u"..";
  offer.QQ = u"1";
  for (const Text name : {u"..\\..\\Startup\\evil.exe", u"C:\\Windows\\x.dll", u"a\\..\\..\\b.txt", u"..", u"NUL.txt"}) {
    offer.RevFile = name;
    const Text folder = ExpandNameTemplate(s, u"D:\\收件\\<昵称>\\", offer);
    const Text target = UniqueTargetName(s, folder, ExpandNameTemplate(s, u"<文件名>", offer));
    ASSERT_TRUE(target.starts_with(u"D:\\收件\\_\\")) << TextToUtf8(target);
    EXPECT_EQ(target.find(u"..\\"), Text::npos) << TextToUtf8(target);
    const Text rest = target.substr(std::u16string_view(u"D:\\收件\\_\\").size());
    EXPECT_EQ(rest.find_first_of(u"\\/:"), rest.empty() ? Text::npos : (rest.back() == u'\\' ? rest.size() - 1 : Text::npos))
        << TextToUtf8(target);
  }
}

}  // namespace
}  // namespace qv
