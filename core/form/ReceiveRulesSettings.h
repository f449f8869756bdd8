#pragma once
// The receive rules of the page "接收规则": what the run takes from its
// controls, the fill of the refused types, and how they are kept in
// Setting.ini beside the keys of earlier builds.
//
// Stored by name, each under its control's name, in the section SETTING:
//   EdtRuleChatMode  the chat rule's selected entry (0 every chat, 1 only the
//                    chats listed, 2 every chat but those listed)
//   EdtRuleChats     the chats, one value: see JoinRuleList
//   EdtRuleTypes     the refused types, one value: see JoinRuleList
//   ckRuleFolders    1 folders are accepted, 0 not
// A key is written only when the file holds it already or its value is not
// the default, so that the file of a user who never set a rule is written
// back as an earlier build wrote it; a file without the keys gives the
// defaults, and earlier builds keep keys they do not know and ignore them.
#include <vector>

#include "core/form/FormControls.h"
#include "core/form/SettingsControlPass.h"
#include "core/records/ReceiveRules.h"
#include "core/settings/SettingsFile.h"

namespace quorvel {

// The entries, each without blanks at its ends, empty ones left out, joined
// by "|". An INI value is one line and trimmed when read, so a list cannot be
// kept one entry a line as the memo shows it; and a chat title may hold any
// character but a line break, so "\" and "|" inside an entry are escaped as
// "\\" and "\|".
Text JoinRuleList(const std::vector<Text>& entries);
// The entries of a joined value; a "\" before any other character, or at the
// end, stands for itself (a value edited by hand).
std::vector<Text> SplitRuleList(const Text& value);

void LoadReceiveRules(FormControls& controls, SettingsFile& ini, LoadedSettings* loaded = nullptr);
void SaveReceiveRules(const FormControls& controls, SettingsFile& ini, const LoadedSettings* loaded = nullptr);

// The rules as the run takes them at switch-on.
ReceiveRules ReceiveRulesOf(const FormControls& controls);

// The refused types after "填入会运行代码的类型": the user's own lines, then
// each type that runs code when opened (RunsCodeTypes) not among them yet.
std::vector<Text> WithRunsCodeTypes(const std::vector<Text>& lines);

}  // namespace quorvel
