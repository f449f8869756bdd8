/*
 * Writes through WriteFileAtomically into a temporary folder on disk and then lists that folder,
 * so a leftover temporary file would show as an extra name.
 */
#include "log/export/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "LogTestSupport.h"

namespace quorvel::test {
namespace {

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFileTest, ReplacesAnExistingFileWhole) {
  TempFolder folder;
  const Text file = folder.AsDataFolder() + u"export.txt";
  // Longer than the second text, so a tail left over from it would show in the comparison.
  WriteFileAtomically(file, "first, longer content");
  WriteFileAtomically(file, "second");
  EXPECT_EQ(ReadBytes(folder.Path() / "export.txt"), "second");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"export.txt"});
}

TEST(AtomicFileTest, AFailureLeavesNothingBehind) {
  TempFolder folder;
  EXPECT_THROW(WriteFileAtomically(folder.AsDataFolder() + u"missing" + Text(1, folder.AsDataFolder().back()) + u"x.txt", "x"),
               std::runtime_error);
  // A directory already holds the target name; the failed write must leave it as the sole entry.
  std::filesystem::create_directories(folder.Path() / "taken.txt");
  EXPECT_THROW(WriteFileAtomically(folder.AsDataFolder() + u"taken.txt", "x"), std::runtime_error);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"taken.txt"});
}

}  // namespace
}  // namespace quorvel::test
