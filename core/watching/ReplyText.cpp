/*
 * Fills the user's reply templates with names and nicks from the chat. Both builders pass each
 * value through ReplyValue before ReplaceEvery inserts it, so the limits apply to the values and
 * not to the template's own text.
 */
#include "core/watching/ReplyText.h"

#include "platform/TextUtil.h"
#include "platform/VisibleText.h"

namespace quorvel {

namespace {

// Inserted values are not searched again for the same token.
void ReplaceEvery(Text& text, std::u16string_view token, const Text& value) {
  for (auto pos = text.find(token); pos != Text::npos; pos = text.find(token, pos + value.size()))
    text.replace(pos, token.size(), value);
}

}  // namespace

Text ReplyValue(const Text& sent, std::size_t maxUnits) {
  Text value = WithoutHiddenCharacters(sent);
  // A maxUnits of 0 means no limit, which also keeps the subtraction below from wrapping.
  if (value.size() <= maxUnits || maxUnits == 0) return value;
  // One unit is left for the "…": of 100 units with a limit of 80, 79 stay. If the 79th is the
  // first half of a surrogate pair, it goes too, leaving 78.
  std::size_t keep = maxUnits - 1;
  if (keep > 0 && IsHighSurrogate(value[keep - 1])) --keep;
  return value.substr(0, keep) + u"…";
}

Text BuildStartReply(const Text& tmpl, const std::vector<Offer>& batch) {
  if (batch.empty()) return {};
  Text text = tmpl;
  if (ContainsText(text, kReplyFileToken)) {
    Text list;
    for (const auto& offer : batch) list += u"\r\n" + ReplyValue(offer.offeredName, kReplyNameMaxUnits);
    ReplaceEvery(text, kReplyFileToken, list);
  }
  ReplaceEvery(text, kReplyNickToken, ReplyValue(TrimText(batch.front().nick), kReplyNickMaxUnits));
  return text;
}

Text BuildWatchReply(const Text& tmpl, const Text& nick, const Text& revFile) {
  Text text = tmpl;
  ReplaceEvery(text, kReplyFileToken, ReplyValue(revFile, kReplyNameMaxUnits));
  ReplaceEvery(text, kReplyNickToken, ReplyValue(nick, kReplyNickMaxUnits));
  return text;
}

}  // namespace quorvel
