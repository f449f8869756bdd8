#pragma once
// The two dialogs the client opens for an offer: the system's own save
// dialog, and the client's folder dialog ("浏览文件夹"). Both are modal and
// block the thread that runs them, so the caller runs them on a thread of
// their own.
#include <windows.h>

#include <string>

namespace fakeqq {

struct DialogResult {
  bool confirmed = false;
  std::wstring path;  // the file (save) or the typed folder (folder dialog)
};

// purpose names what the dialog is for in the transcript ("offer", "batch", "decoy").
DialogResult RunSaveDialog(HWND owner, const std::wstring& prefill, const std::string& purpose,
                           const std::wstring& offer);
DialogResult RunFolderDialog(HWND owner, const std::string& purpose, const std::wstring& offer);

}  // namespace fakeqq
