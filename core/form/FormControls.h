#pragma once
// The main window's controls as data: every setting control with its caption,
// items and initial value, and the labels around them, in the window's creation
// order. The Win32 window builds its controls from this table and shows what
// the model holds; the settings file stores the controls in this order.
#include <vector>

#include "core/unattended/TimeOfDay.h"
#include "platform/Types.h"

namespace quorvel {

enum class ControlKind {
  Label,
  CheckBox,
  List,         // a drop-down list: a choice from its items only, no typing
  Memo,
  FolderField,  // GlobalPath: a text with a folder button, not editable by keys
  TimePicker,
  CheckGroup,   // a group box with a check box in its caption
  Button,       // a push button that acts on other controls; holds no setting
};

// Where a control sits; the Win32 window lays each container out.
inline constexpr char16_t kHeaderPanel[] = u"HeaderPanel";
inline constexpr char16_t kBottomPanel[] = u"BottomPanel";
inline constexpr char16_t kTabSoftSetting[] = u"TabSoftSetting";
inline constexpr char16_t kTabMsg[] = u"TabMsg";
inline constexpr char16_t kShutdownGroup[] = u"ckAutoShutDown";
// The page of the receive rules and its controls; the names of the list, the
// two memos and the check box are their keys in the settings file
// (ReceiveRulesSettings.h).
inline constexpr char16_t kTabRules[] = u"TabRules";
inline constexpr char16_t kRuleChatMode[] = u"EdtRuleChatMode";
inline constexpr char16_t kRuleChats[] = u"EdtRuleChats";
inline constexpr char16_t kRuleTypes[] = u"EdtRuleTypes";
inline constexpr char16_t kRuleFolders[] = u"ckRuleFolders";
inline constexpr char16_t kRuleFillRunsCode[] = u"BtnRuleRunsCode";

struct ControlState {
  Text name;
  ControlKind kind = ControlKind::Label;
  Text container;
  Text caption;               // label, check box, check group, button
  std::vector<Text> items;    // list
  int itemIndex = -1;         // list: the selected entry, -1 for none
  Text text;                  // list, folder field
  bool checked = false;       // check box, check group
  std::vector<Text> lines;    // memo
  TimeOfDay time;             // time picker
  bool enabled = true;
  bool readOnly = false;      // folder field
  bool visible = true;
};

class FormControls {
 public:
  // The window's controls with their initial values, in creation order.
  static FormControls Initial();

  std::vector<ControlState>& All() { return controls_; }
  const std::vector<ControlState>& All() const { return controls_; }
  // The control of that name; every name the model uses exists.
  ControlState& operator[](const Text& name);
  const ControlState& operator[](const Text& name) const;

  // A check group's check box also enables or disables the controls inside it.
  void SetChecked(const Text& name, bool checked);
  // A list's text put in by the program: the matching item becomes selected.
  // A text that is not one of the items (a template kept from the settings
  // file) becomes an item of its own first: a drop-down list shows only its
  // items, and what decides where files go must be what the window shows.
  void SetListText(const Text& name, const Text& text);
  // Selecting an entry outside the items selects none, as the list control does.
  void SelectListEntry(const Text& name, int index);

 private:
  std::vector<ControlState> controls_;
};

}  // namespace quorvel
