/*
 * Carries the receive rules between the page's controls, the settings file and the run. Loading
 * splits each stored list into memo lines and notes its keys in the loaded set; saving joins them
 * again and writes a key only if that set allows it and Keep agrees. Both directions, and the
 * rules handed to the run, pass lists through Entries, so blank lines count nowhere.
 */
#include "core/form/ReceiveRulesSettings.h"

#include <algorithm>

#include "core/form/ReceivedFileOpen.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

constexpr char16_t kListSeparator = u'|';
constexpr char16_t kEscape = u'\\';

// Order and duplicates are kept; only blank entries go.
std::vector<Text> Entries(const std::vector<Text>& lines) {
  std::vector<Text> entries;
  for (const Text& line : lines)
    if (Text entry = TrimText(line); !entry.empty()) entries.push_back(std::move(entry));
  return entries;
}

// A type as the fill compares it: without blanks, leading dots or letter case.
Text TypeKey(const Text& line) {
  // ".EXE", "exe" and " ..Exe" all give "EXE"; a line of dots alone gives an empty key.
  const Text type = TrimText(line);
  const auto start = type.find_first_not_of(u'.');
  return start == Text::npos ? Text() : UpperCaseAscii(std::u16string_view(type).substr(start));
}

// Without a set, each key counts as loaded; with one, a key the start did not read is not written.
bool Loaded(const LoadedSettings* loaded, const Text& key) { return !loaded || loaded->count(key); }

// Kept when the file has it already or it says something else than the default.
bool Keep(SettingsFile& ini, const Text& key, bool isDefault) {
  // A default is still written over an existing key, otherwise a rule the user has reset would
  // come back at the next load.
  return !isDefault || ini.ValueExists(kSettingsSection, key);
}

}  // namespace

Text JoinRuleList(const std::vector<Text>& entries) {
  Text value;
  bool first = true;
  for (const Text& entry : Entries(entries)) {
    if (!first) value += kListSeparator;
    first = false;
    for (const char16_t ch : entry) {
      // The entries "a|b" and "c\d" become "a\|b|c\\d": escaped signs belong to an entry, the bare
      // "|" separates.
      if (ch == kEscape || ch == kListSeparator) value += kEscape;
      value += ch;
    }
  }
  return value;
}

std::vector<Text> SplitRuleList(const Text& value) {
  std::vector<Text> parts;
  Text part;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t ch = value[i];
    // Looks one character ahead, within bounds, and consumes both: "a\|b|c" gives "a|b" and "c",
    // while "a\b" keeps its backslash.
    if (ch == kEscape && i + 1 < value.size() && (value[i + 1] == kEscape || value[i + 1] == kListSeparator)) {
      part += value[++i];
    } else if (ch == kListSeparator) {
      parts.push_back(std::move(part));
      part.clear();
    } else {
      part += ch;
    }
  }
  // The last part has no separator after it. An empty value arrives here as one empty part, which
  // Entries drops, giving an empty list.
  parts.push_back(std::move(part));
  return Entries(parts);
}

void LoadReceiveRules(FormControls& controls, SettingsFile& ini, LoadedSettings* loaded) {
  const Text section = kSettingsSection;
  ControlState& mode = controls[kRuleChatMode];
  // The control's present entry serves as the default, so a missing key changes nothing.
  const int index = ini.ReadInteger(section, kRuleChatMode, mode.itemIndex);
  // A value outside the list (edited by hand) keeps the default.
  if (index >= 0 && index < static_cast<int>(mode.items.size())) controls.SelectListEntry(kRuleChatMode, index);
  controls[kRuleChats].lines = SplitRuleList(ini.ReadString(section, kRuleChats, Text()));
  controls[kRuleTypes].lines = SplitRuleList(ini.ReadString(section, kRuleTypes, Text()));
  controls.SetChecked(kRuleFolders, ini.ReadBool(section, kRuleFolders, controls[kRuleFolders].checked));
  if (loaded)
    for (const Text key : {kRuleChatMode, kRuleChats, kRuleTypes, kRuleFolders}) loaded->insert(key);
}

void SaveReceiveRules(const FormControls& controls, SettingsFile& ini, const LoadedSettings* loaded) {
  const Text section = kSettingsSection;
  const int mode = controls[kRuleChatMode].itemIndex;
  if (Loaded(loaded, kRuleChatMode) && Keep(ini, kRuleChatMode, mode == 0))
    ini.WriteInteger(section, kRuleChatMode, mode);
  for (const Text key : {kRuleChats, kRuleTypes}) {
    const Text value = JoinRuleList(controls[key].lines);
    if (Loaded(loaded, key) && Keep(ini, key, value.empty())) ini.WriteString(section, key, value);
  }
  const bool folders = controls[kRuleFolders].checked;
  // Accepting folders is the default here, so the checked state itself tells Keep whether the
  // value is the default.
  if (Loaded(loaded, kRuleFolders) && Keep(ini, kRuleFolders, folders)) ini.WriteBool(section, kRuleFolders, folders);
}

ReceiveRules ReceiveRulesOf(const FormControls& controls) {
  ReceiveRules rules;
  // Entry 0 and any index outside the list, such as -1 for no selection, mean every chat.
  switch (controls[kRuleChatMode].itemIndex) {
    case 1: rules.chatMode = ChatRuleMode::OnlyListed; break;
    case 2: rules.chatMode = ChatRuleMode::EveryExceptListed; break;
    default: rules.chatMode = ChatRuleMode::Every; break;
  }
  rules.chats = Entries(controls[kRuleChats].lines);
  rules.refusedTypes = Entries(controls[kRuleTypes].lines);
  rules.folders = controls[kRuleFolders].checked;
  return rules;
}

// The user's lines come first in their own spelling. With "EXE" listed, ".exe" is not added, as
// both have the key "EXE"; filling twice adds nothing more.
std::vector<Text> WithRunsCodeTypes(const std::vector<Text>& lines) {
  std::vector<Text> filled = Entries(lines);
  std::vector<Text> keys;
  for (const Text& line : filled) keys.push_back(TypeKey(line));
  for (const Text& type : RunsCodeTypes()) {
    if (std::find(keys.begin(), keys.end(), TypeKey(type)) != keys.end()) continue;
    filled.push_back(type);
    keys.push_back(TypeKey(type));
  }
  return filled;
}

}  // namespace quorvel
