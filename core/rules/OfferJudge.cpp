#include "core/rules/OfferJudge.h"

#include <algorithm>
#include <string_view>

#include "core/naming/NameTemplate.h"
#include "core/naming/PathText.h"
#include "core/naming/SafeName.h"
#include "platform/PathCase.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

Text LowerCaseAscii(std::u16string_view text) {
  Text out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// What SafeOfferedName adds to a type the shell acts on by itself: the type
// beneath it is the one the sender chose, and the one the user refused.
constexpr std::u16string_view kShellTypeSuffix = u".download";

bool HasType(const Text& foldedName, const Text& foldedType) {
  return foldedName.size() > foldedType.size() && foldedName.ends_with(foldedType);
}

Text ChatKey(const Text& title) { return TrimText(ChatTitleToNick(TrimText(title))); }

}  // namespace

Text RefusedTypeEntry(const Text& entry) {
  Text type = TrimText(entry);
  // As a user types a type: "exe", ".exe", "*.exe"; a dot the file system
  // drops ("exe.") names the same type.
  type.erase(0, std::min(type.find_first_not_of(u"*."), type.size()));
  while (!type.empty() && (type.back() == u'.' || type.back() <= u' ')) type.pop_back();
  return type.empty() ? Text{} : u"." + LowerCaseAscii(type);
}

Text RefusedTypeOf(const ReceiveRules& rules, const Text& offeredName) {
  const Text safe = FoldPathCase(SafeOfferedName(offeredName));
  const Text suffix = FoldPathCase(kShellTypeSuffix);
  const Text beneath = HasType(safe, suffix) ? safe.substr(0, safe.size() - suffix.size()) : Text{};
  for (const Text& entry : rules.refusedTypes) {
    const Text type = RefusedTypeEntry(entry);
    if (type.empty()) continue;
    const Text folded = FoldPathCase(type);
    if (HasType(safe, folded) || HasType(beneath, folded)) return type;
  }
  return {};
}

bool ChatAccepted(const ReceiveRules& rules, const Text& chatTitle) {
  if (rules.chatMode == ChatRuleMode::Every) return true;
  const Text chat = ChatKey(chatTitle);
  const bool listed = std::any_of(rules.chats.begin(), rules.chats.end(), [&chat](const Text& entry) {
    return !IsBlank(entry) && ChatKey(entry) == chat;
  });
  return rules.chatMode == ChatRuleMode::OnlyListed ? listed : !listed;
}

std::optional<Text> FolderDeclineReason(const ReceiveRules& rules) {
  if (rules.folders) return std::nullopt;
  return kDeclinedByRule + Text(u"文件夹");
}

std::optional<Text> DeclineReason(const ReceiveRules& rules, const Text& chatTitle, const Text& offeredName,
                                  OfferKind kind) {
  if (!ChatAccepted(rules, chatTitle)) return kDeclinedByRule + (u"聊天 " + TrimText(chatTitle));
  if (kind == OfferKind::Folder) return FolderDeclineReason(rules);  // a folder's name has no type
  if (const Text type = RefusedTypeOf(rules, offeredName); !type.empty())
    return kDeclinedByRule + (u"类型 " + type);
  return std::nullopt;
}

bool DeclinedByRule(const Text& reason) { return reason.starts_with(kDeclinedByRule); }

}  // namespace quorvel
