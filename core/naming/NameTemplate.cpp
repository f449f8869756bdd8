/*
 * Gets a nick from a chat title and fills a name template by replacing its tokens one after
 * another in a single working text. Since each replacement sees the results of those before it,
 * the order of the calls matters.
 */
#include "core/naming/NameTemplate.h"

#include <cstdio>

#include "core/naming/SafeName.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

Text Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return Utf8ToText(buf);
}

// The search goes on behind the inserted value, so a value that contains its own token cannot make
// the loop endless.
void ReplaceAll(Text& text, std::u16string_view token, const Text& value) {
  for (std::size_t pos = text.find(token); pos != Text::npos; pos = text.find(token, pos + value.size()))
    text.replace(pos, token.size(), value);
}

}  // namespace

Text ChatTitleToNick(const Text& title) {
  const auto mark = title.find(qq::kGroupTitleMark);
  // Both marks are required, so a contact whose title merely contains the group mark is not cut
  // short.
  if (mark != Text::npos && ContainsText(title, qq::kGroupTitleSession)) return title.substr(0, mark);
  return title;
}

Text ExpandNameTemplate(Platform& p, const Text& tmpl, const Offer& offer) {
  Text result = tmpl;
  const LocalTime now = p.clock.Now();
  const Text year = Digits(now.year, 4), month = Digits(now.month, 2), day = Digits(now.day, 2);
  ReplaceAll(result, u"<日期>", year + u"-" + month + u"-" + day);
  // CleanNick takes out "<" and ">", so a nick of "<年>" arrives as "年" and is not expanded by the
  // steps below.
  ReplaceAll(result, u"<昵称>", CleanNick(offer.nick));
  // The number is whatever the client's marker window says after its prefix.
  ReplaceAll(result, u"<QQ>", CleanNick(offer.qq));
  ReplaceAll(result, u"<年>", year);
  ReplaceAll(result, u"<月>", month);
  ReplaceAll(result, u"<日>", day);
  // Last, so token-like text in the offered name is never expanded.
  ReplaceAll(result, u"<文件名>", SafeOfferedName(offer.offeredName));
  return result;
}

}  // namespace quorvel
