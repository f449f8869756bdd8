#include "core/watching/ReplyText.h"

#include "platform/TextUtil.h"

namespace qv {

namespace {

// Inserted values are not searched again for the same token.
void ReplaceEvery(Text& text, std::u16string_view token, const Text& value) {
  for (auto pos = text.find(token); pos != Text::npos; pos = text.find(token, pos + value.size()))
    text.replace(pos, token.size(), value);
}

}  // namespace

Text BuildStartReply(const Text& tmpl, const std::vector<TSaveFile>& batch) {
  if (batch.empty()) return {};
  Text text = tmpl;
  if (ContainsText(text, kReplyFileToken)) {
    Text list;
    for (const auto& offer : batch) list += u"\r\n" + offer.RevFile;
    ReplaceEvery(text, kReplyFileToken, list);
  }
  ReplaceEvery(text, kReplyNickToken, TrimText(batch.front().Nick));
  return text;
}

Text BuildWatchReply(const Text& tmpl, const Text& nick, const Text& revFile) {
  Text text = tmpl;
  ReplaceEvery(text, kReplyFileToken, revFile);
  ReplaceEvery(text, kReplyNickToken, nick);
  return text;
}

}  // namespace qv
