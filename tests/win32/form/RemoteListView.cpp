/*
 * Queries a list view of another process by messages, with memory borrowed in that process for
 * requests and answers. The constructor opens the process and allocates the buffer; ItemText and
 * ItemRect each write a request there, let the list fill it in and read the result back. Both use
 * the same buffer, so one query overwrites the last.
 */
#include "RemoteListView.h"

#include <commctrl.h>

#include <cwchar>

namespace qvform {

namespace {

constexpr UINT kAnswerMs = 10000;

DWORD ProcessOf(HWND window) {
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  return owner;
}

}  // namespace

// Allocating and freeing need the operation right, placing a request the write right and fetching
// the answer the read right. If opening fails, buffer_ stays null and the item queries return
// nothing.
RemoteListView::RemoteListView(HWND list)
    : list_(list),
      process_(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, ProcessOf(list))) {
  if (process_)
    buffer_ = ::VirtualAllocEx(process_.Get(), nullptr, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t),
                               MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteListView::~RemoteListView() {
  // The process handle is still open here, as members are destroyed after this body. MEM_RELEASE
  // requires a size of 0 and frees the whole block.
  if (buffer_) ::VirtualFreeEx(process_.Get(), buffer_, 0, MEM_RELEASE);
}

int RemoteListView::ItemCount() const {
  DWORD_PTR count = 0;
  // The count is the message's own result and needs no buffer; -1 tells a list that did not answer
  // from an empty one.
  if (!::SendMessageTimeoutW(list_, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &count)) return -1;
  return static_cast<int>(count);
}

std::wstring RemoteListView::ItemText(int item, int column) const {
  if (!buffer_) return L"";
  // An address in the other process: it may be calculated and passed on here, but not
  // dereferenced.
  auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(buffer_) + sizeof(LVITEMW));
  LVITEMW request{};
  request.mask = LVIF_TEXT;
  request.iItem = item;
  request.iSubItem = column;
  request.pszText = remoteText;
  request.cchTextMax = static_cast<int>(kTextChars);
  SIZE_T moved = 0;
  if (!::WriteProcessMemory(process_.Get(), buffer_, &request, sizeof(request), &moved)) return L"";
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(buffer_),
                             SMTO_ABORTIFHUNG, kAnswerMs, &ignored))
    return L"";
  std::wstring text(kTextChars, L'\0');
  if (!::ReadProcessMemory(process_.Get(), remoteText, text.data(), kTextChars * sizeof(wchar_t), &moved)) return L"";
  // The list writes its text into the buffer, ended by a zero.
  text.resize(::wcsnlen(text.data(), kTextChars));
  return text;
}

std::optional<RECT> RemoteListView::ItemRect(int item) const {
  if (!buffer_) return std::nullopt;
  // The message reads from the first field which part is wanted, here the whole row, and then
  // overwrites it with the left edge.
  RECT rect{LVIR_BOUNDS, 0, 0, 0};
  SIZE_T moved = 0;
  if (!::WriteProcessMemory(process_.Get(), buffer_, &rect, sizeof(rect), &moved)) return std::nullopt;
  DWORD_PTR got = 0;
  if (!::SendMessageTimeoutW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(buffer_),
                             SMTO_ABORTIFHUNG, kAnswerMs, &got) ||
      !got)
    return std::nullopt;
  if (!::ReadProcessMemory(process_.Get(), buffer_, &rect, sizeof(rect), &moved)) return std::nullopt;
  return rect;
}

}  // namespace qvform
