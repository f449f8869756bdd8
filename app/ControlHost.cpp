/*
 * Turns the model's control table into child windows and keeps the two in step. Create adds one
 * entry for each row, in table order, so a command id less the first id is the entry's index. Show
 * pushes a row's state into its window, while Checked, Selection and Lines read back what the
 * window holds. Visibility joins the row's own flag with the selected page, so a page switch needs
 * nothing from the model.
 */
#include "app/ControlHost.h"

#include <commctrl.h>

#include "app/FormLayout.h"
#include "core/settings/TextLines.h"
#include "platform/win32/WinText.h"

namespace quorvel {

using quorvel::ControlKind;
using quorvel::Text;
using quorvel::win32::FromW;
using quorvel::win32::W;

namespace {

// The shutdown group lies on the settings page, so its members count as that page's controls. An
// unknown container gives an empty text, which places the control on every page.
Text PageOf(const Text& container) {
  if (container == quorvel::kShutdownGroup) return quorvel::kTabSoftSetting;
  if (container == quorvel::kTabSoftSetting || container == quorvel::kTabMsg || container == quorvel::kTabRules)
    return container;
  return Text();
}

Text WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One element more than the length, for the terminating null that the call writes. The count it
  // returns leaves the null out: a text of 3 characters needs a buffer of 4 and gives 3 back.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  return FromW(text.data(), static_cast<std::size_t>(got));
}

struct Made {
  HWND window = nullptr;
  HWND frame = nullptr;
};

// The windows are created without WS_VISIBLE; they first appear when Show applies the page and the
// row's flag. The frame of a check group is left to Create, which knows the page area.
Made MakeControl(HWND parent, HINSTANCE instance, const quorvel::ControlState& c, RECT r, int id) {
  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
  const auto make = [&](DWORD exStyle, const wchar_t* cls, const Text& text, DWORD style, const RECT& at) {
    return ::CreateWindowExW(exStyle, cls, W(text), child | style, at.left, at.top, at.right - at.left,
                             at.bottom - at.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                             nullptr);
  };
  Made made;
  switch (c.kind) {
    case ControlKind::Label:
      made.window = make(0, WC_STATICW, c.caption, SS_LEFT | SS_NOPREFIX, r);
      break;
    case ControlKind::CheckBox:
    case ControlKind::CheckGroup:
      made.window = make(0, WC_BUTTONW, c.caption, BS_AUTOCHECKBOX | WS_TABSTOP, r);
      break;
    case ControlKind::Button:
      made.window = make(0, WC_BUTTONW, c.caption, BS_PUSHBUTTON | WS_TABSTOP, r);
      break;
    case ControlKind::List: {
      // The rectangle's height is that of the box with its list dropped down; the closed box takes
      // its height from the font.
      made.window = make(0, WC_COMBOBOXW, Text(), CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, r);
      for (const Text& item : c.items) ::SendMessageW(made.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item)));
      break;
    }
    case ControlKind::Memo:
      made.window = make(WS_EX_CLIENTEDGE, WC_EDITW, Text(),
                         ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, r);
      break;
    case ControlKind::FolderField:
      // The folder comes from the chooser only; keys cannot change it.
      made.window = make(WS_EX_CLIENTEDGE, WC_EDITW, c.text, ES_AUTOHSCROLL | ES_READONLY, r);
      break;
    case ControlKind::TimePicker:
      made.window = make(0, DATETIMEPICK_CLASSW, Text(), DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP, r);
      break;
  }
  return made;
}

}  // namespace

// The position here is the tab index, so the order must match the captions that the form inserts
// into its tab control.
const std::vector<Text>& ControlHost::Pages() {
  // The rules' page comes last: the record page keeps the index it had.
  static const std::vector<Text> kPages = {quorvel::kTabSoftSetting, quorvel::kTabMsg, kRecordPage,
                                           quorvel::kTabRules};
  return kPages;
}

// The font is only lent to the controls, so the caller must keep it alive until Layout has given
// them another. The id rises once for every row, even if its window could not be made, because
// NameOf relies on ids and entries advancing together.
void ControlHost::Create(HWND parent, HINSTANCE instance, const RECT& pageArea, int dpi, HFONT font,
                         const quorvel::FormControls& controls) {
  int id = kFirstControlId;
  for (const auto& c : controls.All()) {
    Entry entry;
    entry.name = c.name;
    entry.page = PageOf(c.container);
    const RECT r = Place(ControlRect(c.name), entry, pageArea, dpi);
    const Made made = MakeControl(parent, instance, c, r, id++);
    entry.window = made.window;
    if (c.kind == ControlKind::CheckGroup) {
      // The check box is the entry's window and the box around the group is a second one, without
      // an id, so it can't be mistaken for a control of the table.
      const RECT box = Place(kShutdownGroupArea, entry, pageArea, dpi);
      entry.frame = ::CreateWindowExW(0, WC_BUTTONW, L"", WS_CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, box.left,
                                      box.top, box.right - box.left, box.bottom - box.top, parent, nullptr, instance,
                                      nullptr);
    }
    for (HWND w : {entry.window, entry.frame})
      if (w) ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The entry must be stored before Show, which looks it up by name.
    entries_.push_back(entry);
    Show(c);
  }
  // Group frames go behind every control: the group's controls and its check
  // box lie on them.
  for (const auto& entry : entries_)
    if (entry.frame) ::SetWindowPos(entry.frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The page area is already in device pixels, so the design rectangle is scaled first and shifted
// afterwards. A left edge of 10 at 144 dpi becomes 15, and a page area starting at 8 moves it to
// 23.
RECT ControlHost::Place(const RECT& designRect, const Entry& entry, const RECT& pageArea, int dpi) {
  RECT r = ScaleRect(designRect, dpi);
  if (!entry.page.empty()) ::OffsetRect(&r, pageArea.left, pageArea.top);
  return r;
}

void ControlHost::Layout(const RECT& pageArea, int dpi, HFONT font) {
  const auto move = [&](HWND w, const RECT& r) {
    ::SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  };
  for (const auto& entry : entries_) {
    if (entry.window) move(entry.window, Place(ControlRect(entry.name), entry, pageArea, dpi));
    if (entry.frame) move(entry.frame, Place(kShutdownGroupArea, entry, pageArea, dpi));
  }
}

void ControlHost::Show(const quorvel::ControlState& c) {
  Entry* entry = Find(c.name);
  if (!entry || !entry->window) return;
  HWND w = entry->window;
  // Notifications reach the parent while the calls below are still running; Updating() lets it
  // tell them from the user's input.
  updating_ = true;
  switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::Button:
      if (WindowText(w) != c.caption) ::SetWindowTextW(w, W(c.caption));
      break;
    case ControlKind::CheckBox:
    case ControlKind::CheckGroup:
      ::SendMessageW(w, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::List:
      // A template kept from the settings file joins the items after creation.
      if (::SendMessageW(w, CB_GETCOUNT, 0, 0) != static_cast<LRESULT>(c.items.size())) {
        ::SendMessageW(w, CB_RESETCONTENT, 0, 0);
        for (const Text& item : c.items) ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item)));
      }
      ::SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(c.itemIndex), 0);
      break;
    case ControlKind::Memo: {
      const Text text = quorvel::JoinLines(c.lines);
      // Equal text is left alone, since setting it again would send the caret back to the start
      // under the user's typing.
      if (WindowText(w) != text) ::SetWindowTextW(w, W(text));
      break;
    }
    case ControlKind::FolderField:
      if (WindowText(w) != c.text) ::SetWindowTextW(w, W(c.text));
      break;
    case ControlKind::TimePicker: {
      // The control takes only a complete, valid date, so today's fills the part that it doesn't
      // display.
      SYSTEMTIME time{};
      ::GetLocalTime(&time);
      time.wHour = static_cast<WORD>(c.time.hour);
      time.wMinute = static_cast<WORD>(c.time.minute);
      time.wSecond = static_cast<WORD>(c.time.second);
      time.wMilliseconds = 0;
      ::SendMessageW(w, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
      break;
    }
  }
  ::EnableWindow(w, c.enabled ? TRUE : FALSE);
  if (entry->frame) ::EnableWindow(entry->frame, c.enabled ? TRUE : FALSE);
  // The wish is kept apart from what is on screen, so a control on another page appears correctly
  // once its page is selected.
  entry->visible = c.visible;
  ApplyVisibility(*entry);
  updating_ = false;
}

void ControlHost::SelectPage(const Text& page) {
  currentPage_ = page;
  for (auto& entry : entries_) ApplyVisibility(entry);
}

void ControlHost::ApplyVisibility(Entry& entry) {
  const bool shown = entry.visible && (entry.page.empty() || entry.page == currentPage_);
  for (HWND w : {entry.window, entry.frame})
    if (w) ::ShowWindow(w, shown ? SW_SHOWNA : SW_HIDE);
}

// Id 1002 gives index 2, the third row. The form's own ids below 1000 give a negative index and so
// no name.
std::optional<Text> ControlHost::NameOf(int id) const {
  const int index = id - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(entries_.size())) return std::nullopt;
  return entries_[static_cast<std::size_t>(index)].name;
}

HWND ControlHost::Window(const Text& name) const {
  const Entry* entry = Find(name);
  return entry ? entry->window : nullptr;
}

bool ControlHost::Checked(const Text& name) const {
  // An automatic check box has already changed its mark when its click is reported, so this gives
  // the new state.
  return ::SendMessageW(Window(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int ControlHost::Selection(const Text& name) const {
  // CB_ERR, which is -1, means that no item is selected.
  return static_cast<int>(::SendMessageW(Window(name), CB_GETCURSEL, 0, 0));
}

std::vector<Text> ControlHost::Lines(const Text& name) const { return quorvel::SplitLines(WindowText(Window(name))); }

ControlHost::Entry* ControlHost::Find(const Text& name) {
  for (auto& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

const ControlHost::Entry* ControlHost::Find(const Text& name) const {
  // Shares the loop of the other overload; the search changes nothing, so casting the const away
  // has no effect on the object.
  return const_cast<ControlHost*>(this)->Find(name);
}

}  // namespace quorvel
