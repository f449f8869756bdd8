#pragma once
// Reading a list view that lives in another process. Item texts come back
// through a buffer in that process, since the list writes them where the
// message points, and a pointer into this process means nothing there.
#include <optional>
#include <string>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinApi.h"

namespace qvform {

class RemoteListView {
 public:
  explicit RemoteListView(HWND list);
  ~RemoteListView();
  RemoteListView(const RemoteListView&) = delete;
  RemoteListView& operator=(const RemoteListView&) = delete;

  // False when the list's process could not be opened or lent no memory.
  bool Usable() const { return buffer_ != nullptr; }
  int ItemCount() const;
  std::wstring ItemText(int item, int column) const;
  // The item's rectangle in the list's client coordinates; none when it has none.
  std::optional<RECT> ItemRect(int item) const;

 private:
  static constexpr std::size_t kTextChars = 512;
  HWND list_;
  quorvel::win32::UniqueHandle process_;
  void* buffer_ = nullptr;  // an LVITEMW followed by the text it points at
};

}  // namespace qvform
