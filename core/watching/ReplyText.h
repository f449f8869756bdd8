#pragma once
// The texts of the start, completion and failure replies, built from the
// user's templates. Only "<文件名>" and "<昵称>" are tokens here, matched
// exactly; the name is replaced first, so a nick token inside an offered name
// is replaced too.
#include <vector>

#include "core/records/SharedRecords.h"

namespace qv {

inline constexpr char16_t kReplyFileToken[] = u"<文件名>";
inline constexpr char16_t kReplyNickToken[] = u"<昵称>";

// "<文件名>" becomes every offered name of the batch, each after a line break;
// "<昵称>" the first offer's nick, trimmed. Empty for an empty batch.
Text BuildStartReply(const Text& tmpl, const std::vector<TSaveFile>& batch);

// "<文件名>" becomes the offered name, "<昵称>" the nick as it stands.
Text BuildWatchReply(const Text& tmpl, const Text& nick, const Text& revFile);

}  // namespace qv
