/*
 * Opens the system's folder dialog at the requested folder and returns the file system path of the
 * one picked.
 */
#include "app/FolderChooser.h"

#include <shlobj.h>

#include "platform/win32/WinText.h"

namespace quorvel {

namespace {

int CALLBACK StartIn(HWND dialog, UINT msg, LPARAM, LPARAM start) {
  // The dialog accepts a selection only after it reports being initialised; TRUE marks start as a
  // path, not an item list.
  if (msg == BFFM_INITIALIZED && start) ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

// The shell allocates the list and the caller must free it; freeing null after a cancel does
// nothing.
struct ItemList {
  PIDLIST_ABSOLUTE items = nullptr;
  ~ItemList() { ::CoTaskMemFree(items); }
};

}  // namespace

std::optional<quorvel::Text> ChooseFolder(HWND owner, const quorvel::FolderChooserRequest& request) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = quorvel::win32::W(request.title);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = StartIn;
  info.lParam = request.startFolder.empty() ? 0 : reinterpret_cast<LPARAM>(quorvel::win32::W(request.startFolder));
  ItemList chosen;
  chosen.items = ::SHBrowseForFolderW(&info);
  if (!chosen.items) return std::nullopt;
  wchar_t path[MAX_PATH] = L"";
  if (!::SHGetPathFromIDListW(chosen.items, path)) return std::nullopt;
  return quorvel::win32::FromW(path);
}

}  // namespace quorvel
