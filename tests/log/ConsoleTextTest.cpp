// quorvel-log's text on its way to a Windows console: UTF-8 cut anywhere.
#include "tools/ConsoleText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/TextUtil.h"

namespace quorvel::test {
namespace {

TEST(Utf8Pieces, ACharacterCutBetweenWritesComesOutWhole) {
  const std::string text = "ID\t小明\t😀 接收.txt\n";
  const Text whole = Utf8ToText(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t second = cut; second <= text.size(); ++second) {
      Utf8Pieces pieces;
      Text shown = pieces.Take(std::string_view(text).substr(0, cut));
      // No half character is ever shown.
      EXPECT_EQ(shown, whole.substr(0, shown.size()));
      shown += pieces.Take(std::string_view(text).substr(cut, second - cut));
      shown += pieces.Take(std::string_view(text).substr(second));
      shown += pieces.Finish();
      ASSERT_EQ(shown, whole) << "cut at " << cut << " and " << second;
    }
  }
}

TEST(Utf8Pieces, AnUnfinishedCharacterAtTheEndIsNotLost) {
  Utf8Pieces pieces;
  EXPECT_EQ(pieces.Take("ab\xE5\xB0"), u"ab");
  EXPECT_FALSE(pieces.Finish().empty());
}

}  // namespace
}  // namespace quorvel::test
