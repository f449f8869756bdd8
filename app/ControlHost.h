#pragma once
// The main window's setting controls as real child windows, built from the
// model's control table and showing what the model holds. The controls are
// children of the main window itself, so their notifications arrive there;
// a page switch shows the controls of that page and hides the others.
#include <map>
#include <optional>
#include <vector>

#include "core/form/FormControls.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

inline constexpr int kFirstControlId = 1000;
// The page "接收记录": the record list, which is no control of the table.
inline constexpr char16_t kRecordPage[] = u"TabSheet5";

class ControlHost {
 public:
  // The tab control's pages, left to right.
  static const std::vector<quorvel::Text>& Pages();

  void Create(HWND parent, HINSTANCE instance, const RECT& pageArea, int dpi, HFONT font,
              const quorvel::FormControls& controls);
  // Places every control again for another density (WM_DPICHANGED).
  void Layout(const RECT& pageArea, int dpi, HFONT font);
  void Show(const quorvel::ControlState& state);
  void SelectPage(const quorvel::Text& page);
  const quorvel::Text& CurrentPage() const { return currentPage_; }

  // The control behind a command id, or none.
  std::optional<quorvel::Text> NameOf(int id) const;
  HWND Window(const quorvel::Text& name) const;

  // What the user has put into a control.
  bool Checked(const quorvel::Text& name) const;
  int Selection(const quorvel::Text& name) const;
  std::vector<quorvel::Text> Lines(const quorvel::Text& name) const;
  // Programmatic changes of a memo must not read as the user's.
  bool Updating() const { return updating_; }

 private:
  struct Entry {
    quorvel::Text name;
    quorvel::Text page;  // empty: on every page
    HWND window = nullptr;
    HWND frame = nullptr;  // a check group's box
    bool visible = true;
  };
  void ApplyVisibility(Entry& entry);
  static RECT Place(const RECT& designRect, const Entry& entry, const RECT& pageArea, int dpi);
  Entry* Find(const quorvel::Text& name);
  const Entry* Find(const quorvel::Text& name) const;

  std::vector<Entry> entries_;
  quorvel::Text currentPage_;
  bool updating_ = false;
};

}  // namespace quorvel
