// Nicks and name templates.
#include <gtest/gtest.h>

#include "core/naming/NameTemplate.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"

namespace quorvel {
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
      // Windows creates no folder whose name holds a control character.
      {u"<昵称>", u"\x01tab\tname", u"1", u"", u"_tab_name"},
      {u"<昵称>\\<文件名>", u"..", u"1", u"..\\..\\x.txt", u"_\\_.._x.txt"},
      // The number comes from the client's marker window title, not from a list of digits.
      {u"<QQ>\\<日期>", u"n", u"..", u"x", u"_\\2015-07-23"},
      {u"<QQ>\\<日期>", u"n", u"1\\..\\..", u"x", u"1\\2015-07-23"},
  };
  for (const auto& c : cases) {
    Offer offer;
    offer.nick = c.nick;
    offer.qq = c.qq;
    offer.offeredName = c.file;
    EXPECT_EQ(ExpandNameTemplate(s, c.tmpl, offer), c.expected) << TextToUtf8(c.tmpl) << " / " << TextToUtf8(c.nick);
  }
}

}  // namespace
}  // namespace quorvel
