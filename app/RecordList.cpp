/*
 * Drives an owner-data list view that switches between received files, unfinished offers and
 * pauses. The control holds only a row count, which Refresh sets, and asks for each cell through
 * HandleNotify; log rows then come from a cached block, pauses from a snapshot taken at the last
 * Refresh. Create has to run first, because the other window operations send to list_. The context
 * menu changes view_, clears the log or exports it, and view_ decides columns, row source and menu
 * checks alike.
 */
#include "app/RecordList.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <exception>

#include "app/FormLayout.h"
#include "core/client/Environment.h"
#include "core/form/ReceivingStatus.h"
#include "log/GridColumns.h"
#include "log/export/Export.h"
#include "log/export/ExportFormat.h"
#include "platform/win32/WinText.h"

namespace quorvel {

using quorvel::win32::FromW;
using quorvel::win32::W;

namespace {

// Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is dismissed,
// and 0 must match no command.
enum MenuCommand : UINT { kMenuClear = 1, kMenuExport = 2, kMenuUnfinished = 3, kMenuPauses = 4 };
// Rows read ahead of what the list asks for, so scrolling reads pages, not rows.
constexpr std::int32_t kReadAhead = 32;

// Makes an owning copy, so a cell's text outlives the temporary array of cells it was taken from.
std::wstring Wide(const quorvel::Text& text) { return std::wstring(W(text)); }

}  // namespace

void RecordList::Create(HWND parent, HINSTANCE instance, const RECT& area, HFONT font, int id, int dpi,
                        std::function<void()> cleared) {
  cleared_ = std::move(cleared);
  // Without WS_VISIBLE the list starts hidden and appears only through SetVisible. LVS_OWNERDATA
  // makes it ask for texts instead of storing them.
  list_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                            area.left, area.top, area.right - area.left, area.bottom - area.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  ::SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The density must be stored before SetColumns, which scales every width by it.
  dpi_ = dpi;
  SetColumns();
}

void RecordList::SetDpi(int dpi) {
  dpi_ = dpi;
  SetColumns();
}

void RecordList::SetColumns() {
  // Deleting column 0 shifts the others left, so the loop repeats until the message fails on an
  // empty header.
  while (::SendMessageW(list_, LVM_DELETECOLUMN, 0, 0)) {
  }
  // Titles and widths are paired by index, so a width table needs at least as many entries as its
  // title table.
  const auto insert = [this](const auto& titles, const auto& widths) {
    for (std::size_t i = 0; i < titles.size(); ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = Scale(widths[i], dpi_);
      // The field is not const because the same structure also serves for reading columns back;
      // inserting only reads the text.
      column.pszText = const_cast<wchar_t*>(W(titles[i]));
      ::SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
  };
  if (view_ == kUnfinishedView)
    insert(quorvel::kUnfinishedTitles, quorvel::kUnfinishedColumnWidths);
  else if (view_ == kPausesView)
    insert(quorvel::kPauseTitles, quorvel::kPauseColumnWidths);
  else
    insert(quorvel::kGridTitles, quorvel::kGridColumnWidths);
}

void RecordList::SetLog(std::shared_ptr<quorvel::ReceiveLog> log) { log_ = std::move(log); }

// Must run whenever the rows behind the view change, since cached rows and the item count stay as
// they are until then. The returned count of today is independent of the view.
std::int32_t RecordList::Refresh() {
  cache_.clear();
  pauses_.clear();
  // Entries are copied only for the pauses view; in the other views the snapshot stays empty.
  if (view_ == kPausesView && journal_) {
    pauses_ = journal_->Entries();
    std::reverse(pauses_.begin(), pauses_.end());
  }
  // The pauses are counted from the snapshot itself, so each index the list asks for matches an
  // entry. LVSICF_NOSCROLL keeps the scroll position when the new count is set.
  const std::int32_t count =
      view_ == kPausesView ? static_cast<std::int32_t>(pauses_.size()) : log_ ? log_->CountRows(Scope()) : 0;
  ::SendMessageW(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOSCROLL);
  ::InvalidateRect(list_, nullptr, TRUE);
  return log_ ? log_->CountToday() : 0;
}

void RecordList::JournalChanged() {
  if (view_ == kPausesView) Refresh();
}

// Works as a toggle: with view 1 shown, asking for 1 goes back to 0, while asking for 2 switches
// to 2. view_ changes first because both calls below read it.
void RecordList::ShowView(int view) {
  view_ = view_ == view ? kReceivedView : view;
  SetColumns();
  Refresh();
}

void RecordList::SetVisible(bool visible) { ::ShowWindow(list_, visible ? SW_SHOWNA : SW_HIDE); }

// Both ends are inclusive. Rows 10 to 29 ask for 29 - 10 + 1 + 32 = 52 rows, which covers 10 to
// 61.
void RecordList::Load(std::int32_t from, std::int32_t to) {
  if (!log_) return;
  cacheFirst_ = from;
  cache_ = log_->ReadRows(Scope(), from, to - from + 1 + kReadAhead);
}

// The pointer leads into cache_ and is valid only until the next Load or Refresh. A miss loads a
// block starting at index; the second check gives null when there is no log or it returned no such
// row.
const quorvel::ReceiveRow* RecordList::Row(std::int32_t index) {
  const auto inCache = [&] {
    return index >= cacheFirst_ && index < cacheFirst_ + static_cast<std::int32_t>(cache_.size());
  };
  if (!inCache()) Load(index, index);
  return inCache() ? &cache_[static_cast<std::size_t>(index - cacheFirst_)] : nullptr;
}

bool RecordList::HandleNotify(const NMHDR& header, LRESULT* result) {
  // Notifications from other controls are left to the caller.
  if (header.hwndFrom != list_) return false;
  *result = 0;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      // The header is the first member of the larger structure, and the answer is written back
      // into that structure, hence the casts.
      auto& info = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header));
      if (!(info.item.mask & LVIF_TEXT)) return true;
      const int column = info.item.iSubItem;
      if (column < 0) return true;
      // A column beyond the cells of the row gives an empty text.
      const auto cell = [&](const auto& cells) {
        if (static_cast<std::size_t>(column) >= cells.size()) return std::wstring();
        return Wide(cells[static_cast<std::size_t>(column)]);
      };
      std::wstring text;
      if (view_ == kPausesView) {
        if (info.item.iItem < 0 || static_cast<std::size_t>(info.item.iItem) >= pauses_.size()) return true;
        text = cell(quorvel::PauseCellsOf(pauses_[static_cast<std::size_t>(info.item.iItem)]));
      } else {
        const quorvel::ReceiveRow* row = Row(info.item.iItem);
        if (!row) return true;
        text = view_ == kUnfinishedView ? cell(quorvel::UnfinishedCellsOf(*row)) : cell(quorvel::GridCellsOf(*row));
      }
      // Copies into the list's own buffer, cut to cchTextMax including the terminator, so the
      // local string may go away afterwards.
      lstrcpynW(info.item.pszText, text.c_str(), info.item.cchTextMax);
      return true;
    }
    case LVN_ODCACHEHINT: {
      const auto& hint = reinterpret_cast<const NMLVCACHEHINT&>(header);
      // With 52 rows cached from 0, last is 51: a hint of 10 to 40 reads nothing, one of 45 to 60
      // reloads from 45. An empty cache puts last just before cacheFirst_, so any hint loads.
      const std::int32_t last = cacheFirst_ + static_cast<std::int32_t>(cache_.size()) - 1;
      if (hint.iFrom < cacheFirst_ || hint.iTo > last) Load(hint.iFrom, hint.iTo);
      return true;
    }
    case NM_RCLICK:
      ShowMenu();
      return true;
    case NM_DBLCLK:
      OpenRow(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
      return true;
    default:
      return false;
  }
}

void RecordList::ShowMenu() {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  ::AppendMenuW(menu, MF_STRING, kMenuClear, L"清空记录");
  ::AppendMenuW(menu, MF_STRING, kMenuExport, L"导出表格");
  ::AppendMenuW(menu, MF_STRING | (view_ == kUnfinishedView ? MF_CHECKED : MF_UNCHECKED), kMenuUnfinished,
                W(quorvel::kShowUnfinishedCaption));
  ::AppendMenuW(menu, MF_STRING | (view_ == kPausesView ? MF_CHECKED : MF_UNCHECKED), kMenuPauses,
                W(quorvel::kShowPausesCaption));
  POINT at{};
  ::GetCursorPos(&at);
  // The call blocks until the menu closes and returns the chosen id instead of sending WM_COMMAND.
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, list_, nullptr));
  ::DestroyMenu(menu);
  if (chosen == kMenuClear && log_) {
    log_->Clear();
    // Clearing the log leaves cache_ and the item count untouched; this callback is the owner's
    // chance to refresh.
    if (cleared_) cleared_();
  }
  if (chosen == kMenuExport) Export();
  if (chosen == kMenuUnfinished) ShowView(kUnfinishedView);
  if (chosen == kMenuPauses) ShowView(kPausesView);
}

void RecordList::OpenRow(int index) {
  // A double click beside the rows means the current row.
  if (index < 0) index = static_cast<int>(::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // The index is still -1 when no row has the focus, and a pause has no file to open.
  if (!log_ || !openFile_ || index < 0 || view_ == kPausesView) return;
  if (const quorvel::ReceiveRow* row = Row(index)) openFile_(row->file);
}

// Writes the received records whichever view is shown.
void RecordList::Export() {
  // With no received records there is nothing to export: no dialog at all.
  if (!log_ || log_->ReceivedCount() == 0) return;
  HWND owner = ::GetParent(list_);
  // The dialog wants parts separated by nulls and a double null at the end. "A|*.a" becomes A,
  // null, *.a, null, and c_str supplies the second closing null.
  std::wstring filter = W(quorvel::kExportFilter);
  for (auto& ch : filter)
    if (ch == L'|') ch = L'\0';
  filter.push_back(L'\0');
  wchar_t name[MAX_PATH] = L"";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name;
  dialog.nMaxFile = MAX_PATH;
  // OFN_OVERWRITEPROMPT is left out because the overwrite question is asked below, once the final
  // target is known.
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetSaveFileNameW(&dialog)) return;

  const auto exists = [](const quorvel::Text& file) { return ::GetFileAttributesW(W(file)) != INVALID_FILE_ATTRIBUTES; };
  // nFilterIndex counts from 1 and now holds the filter the user picked.
  const auto target = quorvel::ChooseExportTarget(FromW(name), static_cast<int>(dialog.nFilterIndex), exists);
  if (!target) return;
  // The question and the error belong to the application window, the
  // success notice to the main window.
  HWND application = ::GetWindow(owner, GW_OWNER);
  if (!application) application = owner;
  if (target->askBeforeOverwrite && ::MessageBoxW(application, W(quorvel::kExportOverwriteQuestion), W(quorvel::kNoticeCaption),
                                                  MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  // A failure while reading the rows or writing the file ends in the error box, and the return
  // there skips the success notice.
  try {
    quorvel::ExportRows(target->format, quorvel::ReceivedGridRows(*log_), target->fileName);
  } catch (const std::exception& error) {
    ::MessageBoxW(application, Wide(quorvel::win32::FromAnsi(error.what())).c_str(), L"错误", MB_OK | MB_ICONERROR);
    return;
  }
  ::MessageBoxW(owner, W(quorvel::kExportDoneNotice), W(quorvel::kNoticeCaption), MB_OK | MB_ICONINFORMATION);
}

}  // namespace quorvel
