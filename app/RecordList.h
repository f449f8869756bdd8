#pragma once
// The page "接收记录": a virtual list over the receive log that reads only the
// rows on screen, with the context menu to clear the log and export it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/records/ReceivingJournal.h"
#include "log/ReceiveLog.h"
#include "platform/win32/WinApi.h"

namespace quorvel {

class RecordList {
 public:
  // cleared runs after the user has emptied the log.
  void Create(HWND parent, HINSTANCE instance, const RECT& area, HFONT font, int id, int dpi,
              std::function<void()> cleared);
  void SetLog(std::shared_ptr<quorvel::ReceiveLog> log);
  // The pauses of receiving, the page's third view; it must outlive the list.
  void SetJournal(const quorvel::ReceivingJournal* journal) { journal_ = journal; }
  // The journal changed: its view, if shown, reads it again.
  void JournalChanged();
  // What a double click on a record does with its "File" (OpenReceivedFile).
  void SetOpenFile(std::function<void(const quorvel::Text& file)> openFile) { openFile_ = std::move(openFile); }
  // Re-reads the count and drops the cached screen; today's count.
  std::int32_t Refresh();
  void SetVisible(bool visible);
  // The columns' widths for another screen density.
  void SetDpi(int dpi);
  HWND Handle() const { return list_; }

  // WM_NOTIFY from the list; true when handled (result in *result).
  bool HandleNotify(const NMHDR& header, LRESULT* result);

 private:
  void Load(std::int32_t from, std::int32_t to);
  const quorvel::ReceiveRow* Row(std::int32_t index);
  void ShowMenu();
  void Export();
  // The columns of the view shown: received files, offers not received, or
  // the pauses of receiving.
  void SetColumns();
  void ShowView(int view);
  quorvel::RowScope Scope() const { return view_ == kUnfinishedView ? quorvel::RowScope::Unfinished : quorvel::RowScope::Received; }
  void OpenRow(int index);

  HWND list_ = nullptr;
  int dpi_ = 96;
  static constexpr int kReceivedView = 0, kUnfinishedView = 1, kPausesView = 2;
  int view_ = kReceivedView;
  const quorvel::ReceivingJournal* journal_ = nullptr;
  std::vector<quorvel::JournalEntry> pauses_;  // newest first, read at each refresh
  std::function<void()> cleared_;
  std::function<void(const quorvel::Text&)> openFile_;
  std::shared_ptr<quorvel::ReceiveLog> log_;
  std::int32_t cacheFirst_ = 0;
  std::vector<quorvel::ReceiveRow> cache_;
  std::vector<std::wstring> cellText_;  // keeps the texts handed to the list alive
};

}  // namespace quorvel
