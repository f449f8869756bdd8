#pragma once
// Nicks from chat titles, and the user's name templates expanded for an offer.
#include "core/records/SharedRecords.h"
#include "platform/Platform.h"

namespace quorvel {

// "张三等3人会话" gives "张三"; a plain contact title is kept whole.
Text ChatTitleToNick(const Text& title);

// Replaces "<日期>", "<昵称>", "<QQ>", "<年>", "<月>", "<日>", "<文件名>" in that
// order. The nick and the offered name, both chosen by the sender, and the
// number the client publishes are each reduced to one plain name (CleanNick,
// SafeOfferedName).
Text ExpandNameTemplate(Platform& p, const Text& tmpl, const Offer& offer);

}  // namespace quorvel
