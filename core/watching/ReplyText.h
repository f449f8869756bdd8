#pragma once
// The texts of the start, completion and failure replies, built from the
// user's templates. Only "<文件名>" and "<昵称>" are tokens here, matched
// exactly; the name is replaced first, so a nick token inside an offered name
// is replaced too.
//
// The names and the nick come from the chat, that is from the sender: what
// is typed back carries none of their control or bidirectional characters (a
// line break would send the reply early, an override would turn it around)
// and at most a few dozen characters of each, so a sender cannot make the
// program type text of his choosing at length.
#include <cstddef>
#include <vector>

#include "core/records/SharedRecords.h"

namespace quorvel {

inline constexpr char16_t kReplyFileToken[] = u"<文件名>";
inline constexpr char16_t kReplyNickToken[] = u"<昵称>";
// The most of one offered name and of the nick that a reply carries; a
// longer one is cut and ends in "…".
inline constexpr std::size_t kReplyNameMaxUnits = 80;
inline constexpr std::size_t kReplyNickMaxUnits = 40;

// A value from the chat as a reply carries it: hidden characters removed
// (platform/VisibleText.h), then cut to maxUnits.
Text ReplyValue(const Text& sent, std::size_t maxUnits);

// "<文件名>" becomes every offered name of the batch, each after a line break;
// "<昵称>" the first offer's nick, trimmed. Empty for an empty batch.
Text BuildStartReply(const Text& tmpl, const std::vector<Offer>& batch);

// "<文件名>" becomes the offered name, "<昵称>" the nick as it stands.
Text BuildWatchReply(const Text& tmpl, const Text& nick, const Text& revFile);

}  // namespace quorvel
