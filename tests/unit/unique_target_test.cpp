// Targets that replace nothing: files on disk, the client's temporary files,
// and what running transfers of this process were given.
#include <gtest/gtest.h>

#include "core/naming/NameTemplate.h"
#include "core/naming/TargetClaims.h"
#include "core/naming/UniqueTarget.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using sim::SimPlatform;

// Checks how a save target is chosen so that it collides with nothing. UniqueFileTarget and
// UniqueFolderTarget take a folder and an offered name, look at the simulated disk and, where one
// is given, ask a callback whether a path is in use; they return a path, numbered if need be, or
// an empty text when none fits. The callback reads a TargetClaims, which counts a path as taken
// while a Claim on it lives, so the handles must outlive the choice. The last test chains
// ExpandNameTemplate into UniqueFileTarget.
constexpr char16_t kShortFolder[] = u"D:\\x\\";

// Puts each path on the sim's disk; a trailing "\" makes a folder.
void Lay(SimPlatform& s, const std::vector<Text>& paths) {
  for (const auto& path : paths) {
    if (path.ends_with(u'\\'))
      s.files.AddDirectory(path.substr(0, path.size() - 1));
    else
      s.files.AddFile(path);
  }
}

// Two paths must be free for a candidate: the target and the same name ending in ".tmp", which the
// client writes first. With report.tmp on disk, report.doc is refused though nothing has that
// name, and report(1).doc, which goes through report(1).tmp, is given.
TEST(UniqueFileTarget, NumbersAfterTheBaseWhateverStandsAtTheTargetOrItsTemporaryName) {
  struct Case {
    const char* label;
    std::vector<Text> existing;
    Text name;
    Text expected;
  };
  const std::vector<Case> cases = {
      {"free", {}, u"a.txt", u"D:\\x\\a.txt"},
      {"numbers taken", {u"D:\\x\\a.txt", u"D:\\x\\a(1).txt"}, u"a.txt", u"D:\\x\\a(2).txt"},
      {"case ignored", {u"D:\\x\\A.TXT"}, u"a.txt", u"D:\\x\\a(1).txt"},
      {"last dot", {u"D:\\x\\archive.tar.gz"}, u"archive.tar.gz", u"D:\\x\\archive.tar(1).gz"},
      {"file-name part only", {u"D:\\x\\b.txt"}, u"sub\\b.txt", u"D:\\x\\b(1).txt"},
      {"no extension is still a file", {}, u"README", u"D:\\x\\README"},
      {"numbered without extension", {u"D:\\x\\README"}, u"README", u"D:\\x\\README(1)"},
      {"a folder blocks a file", {u"D:\\x\\a.txt\\"}, u"a.txt", u"D:\\x\\a(1).txt"},
      {"an unrelated temporary file", {u"D:\\x\\report.tmp"}, u"report.doc", u"D:\\x\\report(1).doc"},
      {"temporary file of no extension", {u"D:\\x\\README.tmp"}, u"README", u"D:\\x\\README(1)"},
      {"leading dots", {}, u"..report.txt", u"D:\\x\\report.txt"},
      {"device made by a template", {}, u"CO" u"N.txt", u"D:\\x\\_CON.txt"},
  };
  for (const auto& c : cases) {
    // A new platform for each case, so that files laid for one cannot block a name in the next.
    SimPlatform s;
    Lay(s, c.existing);
    EXPECT_EQ(UniqueFileTarget(s, kShortFolder, c.name), c.expected) << c.label;
  }
}

// The disk is left empty here, so a number in the result can come only from the claims. A running
// report.doc also claims report.tmp, which report.pdf would have to write through, hence
// report(1).pdf.
TEST(UniqueFileTarget, StepsAroundRunningTransfersAndTheirTemporaryNames) {
  // A running transfer has nothing at its target yet; the client renames its
  // temporary file over the target only at the end.
  struct Case {
    const char* label;
    std::vector<Text> running;  // targets given out, claimed with their temporary names
    Text name;
    Text expected;
  };
  const std::vector<Case> cases = {
      {"same target", {u"D:\\X\\A.TXT"}, u"a.txt", u"D:\\x\\a(1).txt"},
      {"numbered ones too", {u"D:\\x\\a.txt", u"D:\\x\\a(1).txt"}, u"a.txt", u"D:\\x\\a(2).txt"},
      {"another name", {u"D:\\x\\b.txt"}, u"a.txt", u"D:\\x\\a.txt"},
      {"shared temporary name", {u"D:\\x\\report.doc"}, u"report.pdf", u"D:\\x\\report(1).pdf"},
      {"target is a running temporary name", {u"D:\\x\\report.doc"}, u"report.tmp", u"D:\\x\\report(1).tmp"},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    auto claims = std::make_shared<TargetClaims>();
    // Holds the claims until the check below; a Claim dropped at once would free its path before
    // UniqueFileTarget asks.
    std::vector<TargetClaims::Claim> held;
    for (const auto& path : c.running) held.push_back(ClaimArrival(*claims, path));
    const auto inUse = [&claims](const Text& path) { return claims->IsClaimed(path); };
    EXPECT_EQ(UniqueFileTarget(s, kShortFolder, c.name, inUse), c.expected) << c.label;
  }
}

// A path may have 259 units. The folder takes 244 and ".txt" 4, which leaves 11 for the base;
// "(1)" costs 3 of those, so the base is cut to 8 and the number and extension stay whole.
TEST(UniqueFileTarget, FitsTheDialogsPathLimitOrGivesNothing) {
  SimPlatform s;
  const Text deep = u"D:\\" + Text(240, u'd') + u"\\";  // 244 units
  const Text target = UniqueFileTarget(s, deep, Text(40, u'n') + u".txt");
  EXPECT_EQ(target, deep + Text(11, u'n') + u".txt");  // 259 units
  // Choosing a target writes no file, so the test puts one there itself to force the numbered
  // name.
  s.files.AddFile(target);
  EXPECT_EQ(UniqueFileTarget(s, deep, Text(40, u'n') + u".txt"), deep + Text(8, u'n') + u"(1).txt");
  // The client's temporary name must fit as well: ".c" grows to ".tmp".
  EXPECT_EQ(UniqueFileTarget(s, deep, Text(40, u'n') + u".c"), deep + Text(11, u'n') + u".c");
  // This folder alone has 257 units, and the 2 left cannot hold even the extension, so the answer
  // is empty.
  EXPECT_EQ(UniqueFileTarget(s, u"D:\\" + Text(253, u'd') + u"\\", u"a.txt"), u"");
}

// The room is what 259 leaves after the folder and the 4 units of ".tmp": 259 - 250 - 4 = 5 for
// the first. Cleaning has to follow the cut, since cutting can itself produce a bad ending or a
// reserved name.
TEST(UniqueFileTarget, AShortenedNameIsStillAPlainName) {
  SimPlatform s;
  // Folders that leave room for 5, 3 and 4 units of name.
  const Text room5 = u"D:\\" + Text(246, u'd') + u"\\", room3 = u"D:\\" + Text(248, u'd') + u"\\",
             room4 = u"D:\\" + Text(247, u'd') + u"\\";
  // Cut where wide blanks end it, or down to a device name.
  EXPECT_EQ(UniqueFileTarget(s, room5, u"ab\u3000\u3000\u3000xyz"), room5 + u"ab");
  // Three units would leave "AUX", a device name, so one more is dropped.
  EXPECT_EQ(UniqueFileTarget(s, room3, u"AUXILIARY"), room3 + u"AU");
  // With four units the base would be "COM1", again a device; the shorter "COM" is not one.
  EXPECT_EQ(UniqueFileTarget(s, room4, u"COM1extra.txt"), room4 + u"COM.txt");
}

TEST(UniqueFileTarget, CreatesAMissingFolderFirst) {
  SimPlatform s;
  EXPECT_EQ(UniqueFileTarget(s, u"D:\\收件\\2015-07-23\\张三\\", u"a.txt"), u"D:\\收件\\2015-07-23\\张三\\a.txt");
  EXPECT_TRUE(s.files.DirectoryExists(u"D:\\收件\\2015-07-23\\张三"));
}

TEST(UniqueFolderTarget, PutsTheOfferedFolderUnderTheFolderOrANewNumberedOne) {
  struct Case {
    const char* label;
    std::vector<Text> existing;
    std::vector<Text> running;
    Text expected;
  };
  const std::vector<Case> cases = {
      {"free", {}, {}, u"D:\\x\\"},
      {"a folder of the name", {u"D:\\x\\photos\\"}, {}, u"D:\\x\\photos(1)\\"},
      {"a file of the name", {u"D:\\x\\photos"}, {}, u"D:\\x\\photos(1)\\"},
      {"numbered taken", {u"D:\\x\\photos\\", u"D:\\x\\photos(1)\\"}, {}, u"D:\\x\\photos(2)\\"},
      {"running", {}, {u"D:\\x\\photos"}, u"D:\\x\\photos(1)\\"},
      {"running in the numbered one", {}, {u"D:\\x\\photos", u"D:\\x\\photos(1)\\photos"}, u"D:\\x\\photos(2)\\"},
  };
  for (const auto& c : cases) {
    SimPlatform s;
    Lay(s, c.existing);
    auto claims = std::make_shared<TargetClaims>();
    std::vector<TargetClaims::Claim> held;
    for (const auto& path : c.running) held.push_back(claims->Take(path));
    const auto inUse = [&claims](const Text& path) { return claims->IsClaimed(path); };
    EXPECT_EQ(UniqueFolderTarget(s, kShortFolder, u"photos", inUse), c.expected) << c.label;
    // The client makes only its own folder, so a numbered parent must already exist when it is
    // returned.
    EXPECT_TRUE(s.files.DirectoryExists(c.expected)) << c.label;
  }
}

// The client's folder would be 250 units long, which a file's path could be, so folders are held
// to a tighter limit than files.
TEST(UniqueFolderTarget, GivesNothingWhenTheFolderTheClientMakesIsTooLong) {
  SimPlatform s;
  EXPECT_EQ(UniqueFolderTarget(s, u"D:\\" + Text(240, u'd') + u"\\", u"photos"), u"");
}

// Two Takes of one path are separate claims, and a copy shares the claim it was made from. The
// path is free only when no handle of either is left.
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

TEST(TargetClaims, PathsCompareAsTheFileSystemComparesThem) {
  auto claims = std::make_shared<TargetClaims>();
  const auto held = claims->Take(u"D:\\收件\\Äpfel σ ｌ Я.txt");
  // One file to Windows: every letter's case folds, not only ASCII's.
  EXPECT_TRUE(claims->IsClaimed(u"d:\\收件\\äPFEL Σ Ｌ я.TXT"));
  // Both small sigmas have the same capital, so folding to upper case joins them where folding to
  // lower case would not.
  EXPECT_TRUE(claims->IsClaimed(u"D:\\收件\\ÄPFEL ς ｌ Я.txt"));  // final sigma too
  EXPECT_FALSE(claims->IsClaimed(u"D:\\收件\\Apfel σ ｌ Я.txt"));  // another letter
  EXPECT_FALSE(claims->IsClaimed(u"D:\\收件\\Äpfel σ l Я.txt"));   // fullwidth is not ASCII
}

// The number is added to the name as offered, keeping its own case rather than that of the file on
// disk.
TEST(UniqueFileTarget, ANameThatDiffersOnlyInCaseIsTaken) {
  SimPlatform s;
  s.files.AddFile(u"D:\\收件\\Äpfel.txt");
  EXPECT_EQ(UniqueFileTarget(s, u"D:\\收件\\", u"äpfel.txt"), u"D:\\收件\\äpfel(1).txt");
}

// One handle covers both paths, so a caller cannot free the target and leave the temporary name
// taken.
TEST(ClaimArrival, HoldsTheTargetAndItsTemporaryNameTogether) {
  auto claims = std::make_shared<TargetClaims>();
  TargetClaims::Claim claim = ClaimArrival(*claims, u"D:\\x\\a.txt");
  EXPECT_TRUE(claims->IsClaimed(u"D:\\x\\a.txt"));
  EXPECT_TRUE(claims->IsClaimed(u"D:\\x\\a.tmp"));
  claim.reset();
  EXPECT_FALSE(claims->IsClaimed(u"D:\\x\\a.txt"));
  EXPECT_FALSE(claims->IsClaimed(u"D:\\x\\a.tmp"));
}

TEST(UniqueFileTarget, HostileOfferedNamesStayInsideTheExpandedFolder) {
  SimPlatform s;
  Offer offer;
  offer.nick = u"..";
  offer.qq = u"1";
  const Text inside = u"D:\\收件\\_\\";
  for (const Text name : {u"..\\..\\Startup\\evil.exe", u"C:\\Windows\\x.dll", u"a\\..\\..\\b.txt", u"..",
                          u"NUL.txt", u"..report.txt", u"AUX"}) {
    offer.offeredName = name;
    const Text folder = ExpandNameTemplate(s, u"D:\\收件\\<昵称>\\", offer);
    const Text target = UniqueFileTarget(s, folder, ExpandNameTemplate(s, u"<文件名>", offer));
    // ASSERT rather than EXPECT: it leaves the test on failure, and the substr below would throw
    // for a target shorter than the prefix.
    ASSERT_TRUE(target.starts_with(inside)) << TextToUtf8(target);
    const Text leaf = target.substr(inside.size());
    EXPECT_EQ(leaf.find_first_of(u"\\/:"), Text::npos) << TextToUtf8(target);
    EXPECT_NE(leaf.front(), u'.') << TextToUtf8(target);
  }
}

}  // namespace
}  // namespace quorvel
