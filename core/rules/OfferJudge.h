#pragma once
// The user's receive rules applied to one offer. Everything judged is what the
// client shows, chosen by the sender: the chat's title and the offered name.
// A type is judged on the name as the save would make it (SafeOfferedName), so
// the blanks, dots, letter case and direction marks a sender adds to hide an
// extension hide nothing here either.
#include <optional>

#include "core/records/ReceiveRules.h"
#include "core/records/SharedRecords.h"
#include "platform/Types.h"

namespace quorvel {

// What every reason of a declined offer begins with; the row shows it whole.
inline constexpr char16_t kDeclinedByRule[] = u"按规则不接收：";

// Whether a row's reason says the rules declined its offer: such a row is
// given up, yet its offer, shown again, is judged again and keeps the row.
bool DeclinedByRule(const Text& reason);

// An entry of the refused types as a type: lower case, with its leading dot
// (" EXE ", "*.Exe" and ".exe" give ".exe"); empty for a blank entry.
Text RefusedTypeEntry(const Text& entry);

// The refused type the offered name has, as RefusedTypeEntry gives it; empty
// when it has none of them.
Text RefusedTypeOf(const ReceiveRules& rules, const Text& offeredName);

// Whether the chat of this title may offer files; titles are compared as the
// log's nick is taken from them (ChatTitleToNick), without blanks around.
bool ChatAccepted(const ReceiveRules& rules, const Text& chatTitle);

// Why the rules decline a folder offer; none when folders are accepted.
std::optional<Text> FolderDeclineReason(const ReceiveRules& rules);

// Why the rules decline the offer ("按规则不接收：聊天 某群", "按规则不接收：文件夹",
// "按规则不接收：类型 .exe"); none when they accept it. kind Unknown: the
// folder rule waits for the dialog that tells (the client shows a folder
// offer as it shows a file).
std::optional<Text> DeclineReason(const ReceiveRules& rules, const Text& chatTitle, const Text& offeredName,
                                  OfferKind kind);

}  // namespace quorvel
