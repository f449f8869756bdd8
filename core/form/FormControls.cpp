/*
 * Builds the table of control states with their starting values and keeps linked fields in step
 * when a value changes. Initial appends the entries through small builder functions, and the other
 * methods find an entry by its name. A list's index and text are set together in SelectListEntry,
 * which SetListText also goes through. Nothing here draws: the caller hands the changed entries to
 * the view.
 */
#include "core/form/FormControls.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quorvel {
namespace {

ControlState Label(Text name, Text container, Text caption) {
  ControlState c;
  c.name = std::move(name);
  c.kind = ControlKind::Label;
  c.container = std::move(container);
  c.caption = std::move(caption);
  return c;
}

ControlState CheckBox(Text name, Text container, Text caption) {
  ControlState c = Label(std::move(name), std::move(container), std::move(caption));
  // Check boxes share the label's fields, and checked keeps its default of false until a caller
  // sets it.
  c.kind = ControlKind::CheckBox;
  return c;
}

ControlState List(Text name, Text container, std::vector<Text> items, int itemIndex) {
  ControlState c;
  c.name = std::move(name);
  c.kind = ControlKind::List;
  c.container = std::move(container);
  c.items = std::move(items);
  c.itemIndex = itemIndex;
  // Reads c.items because the parameter has been moved from by now. The index must name an
  // existing entry: -1 would become a huge subscript.
  c.text = c.items[static_cast<std::size_t>(itemIndex)];
  return c;
}

ControlState Memo(Text name, Text container, std::vector<Text> lines) {
  ControlState c;
  c.name = std::move(name);
  c.kind = ControlKind::Memo;
  c.container = std::move(container);
  c.lines = std::move(lines);
  return c;
}

// Works on its own copy, so a state passed in by name keeps its enabled flag and only the returned
// one is disabled.
ControlState Disabled(ControlState c) {
  c.enabled = false;
  return c;
}

}  // namespace

FormControls FormControls::Initial() {
  FormControls f;
  auto& c = f.controls_;
  c.push_back(CheckBox(u"ckAutoRun", kTabSoftSetting, u"开机自动启动"));
  c.push_back(CheckBox(u"ckAutoStart", kTabSoftSetting, u"启动后自动开始自动接收"));
  c.push_back(Label(u"LblCkFileTimeBefore", kTabSoftSetting, u"每隔"));
  // Index 2 selects "6", so the scan interval starts at 6 seconds, which ScanIntervalMs turns into
  // 6000 ms.
  c.push_back(List(u"EdtCkFileTime", kTabSoftSetting, {u"3", u"5", u"6", u"8", u"10", u"30", u"60", u"100"}, 2));
  c.push_back(Label(u"LblCkFileTimeAfter", kTabSoftSetting, u"秒检测一次QQ是否有文件需要接收"));

  // The group's name is also the container of the controls inside it; SetChecked finds them by
  // that match, so both have to stay the same text.
  ControlState group = CheckBox(kShutdownGroup, kTabSoftSetting, u"无人值守自动关机 (请在必要时勾上)");
  group.kind = ControlKind::CheckGroup;
  c.push_back(group);
  // The group's controls follow its check box, which starts unchecked.
  c.push_back(Disabled(Label(u"LblShutWeek", kShutdownGroup, u"在")));
  c.push_back(Disabled(List(u"EdtShutWeek", kShutdownGroup,
                            {u"每天", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期天"}, 0)));
  ControlState picker;
  picker.name = u"EdtShutTime";
  picker.kind = ControlKind::TimePicker;
  picker.container = kShutdownGroup;
  picker.time = {15, 38, 0};
  c.push_back(Disabled(picker));
  c.push_back(Disabled(Label(u"LblShutDelayBefore", kShutdownGroup, u"以后如果没有文件接收时自动关机  关机提醒延时 ")));
  c.push_back(Disabled(List(u"EdtShutDelay", kShutdownGroup, {u"30", u"60", u"120", u"180"}, 0)));
  c.push_back(Disabled(Label(u"LblShutDelayAfter", kShutdownGroup, u"秒 ")));
  c.push_back(CheckBox(u"ckStartMin", kTabSoftSetting, u"开始后最小化任务栏"));

  c.push_back(CheckBox(u"CkStart", kTabMsg, u"开始接收消息"));
  c.push_back(Memo(u"EdtSatrtMsg", kTabMsg, {u"开始接收文件:<文件名>"}));
  c.push_back(CheckBox(u"ckEnd", kTabMsg, u"接收完成消息"));
  c.push_back(Memo(u"EdtEndMsg", kTabMsg, {u"接收文件完成:", u"<文件名>"}));
  c.push_back(CheckBox(u"ckFail", kTabMsg, u"接收失败消息"));
  // A sender told that a failed file arrived would never send it again.
  c.push_back(Memo(u"EdtFailMsg", kTabMsg, {u"接收文件失败:", u"<文件名>"}));

  c.push_back(Label(u"LblGlobalPath", kHeaderPanel, u"储存目录："));
  ControlState path;
  path.name = u"GlobalPath";
  path.kind = ControlKind::FolderField;
  path.container = kHeaderPanel;
  c.push_back(path);
  c.push_back(Label(u"LblGlobalStyle", kHeaderPanel, u"目录格式："));
  c.push_back(List(u"GlobalStyle", kHeaderPanel,
                   {u"<日期>", u"<日期>\\<昵称>", u"<昵称>\\<日期>", u"<QQ>\\<日期>\\<昵称>", u""}, 1));
  c.push_back(Label(u"LblGlobalFile", kHeaderPanel, u"文件名："));
  c.push_back(List(u"GlobalFile", kHeaderPanel,
                   {u"<文件名>", u"<昵称>-<文件名>", u"<日期>-<文件名>", u"<日期>-<昵称>-<文件名>", u"<昵称>-<日期>-<文件名>"},
                   0));
  c.push_back(Label(u"RzLabel4", kHeaderPanel, u"今日接收数量"));
  c.push_back(Label(u"RevNum", kHeaderPanel, u"0"));

  c.push_back(Memo(u"EdtLog", kBottomPanel, {}));

  // The receive rules, last: the controls above keep the command ids earlier
  // builds gave them. Their defaults accept every offer.
  c.push_back(List(kRuleChatMode, kTabRules, {u"接收所有聊天的文件", u"只接收下列聊天的文件", u"不接收下列聊天的文件"}, 0));
  c.push_back(Label(u"LblRuleChats", kTabRules, u"下列聊天（每行一个，照QQ显示的名称）："));
  c.push_back(Memo(kRuleChats, kTabRules, {}));
  c.push_back(Label(u"LblRuleTypes", kTabRules, u"不接收的文件类型（每行一个，如 .exe）："));
  c.push_back(Memo(kRuleTypes, kTabRules, {}));
  // Built as a label for its name, container and caption; only the kind makes it a button.
  ControlState fill = Label(kRuleFillRunsCode, kTabRules, u"填入会运行代码的类型");
  fill.kind = ControlKind::Button;
  c.push_back(fill);
  ControlState folders = CheckBox(kRuleFolders, kTabRules, u"接收文件夹");
  // Check boxes start unchecked, so taking folders by default has to be switched on here.
  folders.checked = true;
  c.push_back(folders);
  return f;
}

ControlState& FormControls::operator[](const Text& name) {
  // Reuses the const lookup; the cast only removes the const that as_const added to an object that
  // is not const here.
  return const_cast<ControlState&>(std::as_const(*this)[name]);
}

const ControlState& FormControls::operator[](const Text& name) const {
  // The first match wins, so names have to be unique: a later entry with the same name could not
  // be reached this way.
  const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const ControlState& c) { return c.name == name; });
  // Names come from this file's own table; a miss is a programming error.
  if (it == controls_.end()) std::abort();
  return *it;
}

void FormControls::SetChecked(const Text& name, bool checked) {
  ControlState& box = (*this)[name];
  box.checked = checked;
  // A plain check box has no dependants and ends here; for a group, each control directly inside
  // it takes over the new state.
  if (box.kind != ControlKind::CheckGroup) return;
  for (auto& inner : controls_)
    if (inner.container == name) inner.enabled = checked;
}

void FormControls::SetListText(const Text& name, const Text& text) {
  ControlState& list = (*this)[name];
  auto it = std::find(list.items.begin(), list.items.end(), text);
  // The insertion may move the items, so the iterator is taken from its result. With eight items,
  // an unknown text is appended and selected as index 8.
  if (it == list.items.end()) it = list.items.insert(list.items.end(), text);
  SelectListEntry(name, static_cast<int>(it - list.items.begin()));
}

void FormControls::SelectListEntry(const Text& name, int index) {
  ControlState& list = (*this)[name];
  // The text is cleared along with the index, so code that reads only the text does not go on
  // using the former choice.
  if (index < 0 || index >= static_cast<int>(list.items.size())) {
    list.itemIndex = -1;
    list.text.clear();
    return;
  }
  list.itemIndex = index;
  list.text = list.items[static_cast<std::size_t>(index)];
}

}  // namespace quorvel
