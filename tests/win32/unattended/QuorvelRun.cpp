/*
 * Drives one program run from start to end and manages the data folder it uses. Start refuses to
 * run beside an existing main window, then polls until the new process shows its own. Close posts
 * WM_CLOSE, answers the question if it appears, and falls back to Terminate. running_ tells Close
 * and the destructor whether a process still needs ending.
 */
#include "QuorvelRun.h"

#include <filesystem>
#include <system_error>

namespace qvtest {

std::wstring QuorvelDataFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::wstring();
  std::wstring path(folder);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + L"Orvane\\";
}

bool ClearQuorvelDataFolder() {
  const std::wstring folder = QuorvelDataFolder();
  if (folder.empty()) return false;
  std::error_code error;
  // A folder that does not exist is no error here; the result depends on whether it is there
  // afterwards.
  std::filesystem::remove_all(std::filesystem::path(folder), error);
  return !std::filesystem::exists(std::filesystem::path(folder), error);
}

QuorvelRun::~QuorvelRun() {
  if (!running_) return;
  std::string ignored;
  if (!Close(ignored)) process_.Terminate();
}

bool QuorvelRun::Start(std::string& why) {
  if (::FindWindowW(kFormClass, nullptr)) {
    why = "another Quorvel runs on this desktop";
    return false;
  }
  if (!process_.Start(QuorvelExe(), L"")) {
    why = "Quorvel.exe did not start";
    return false;
  }
  // Set before the wait, so that a start that never shows its window is still cleaned up by Close
  // or the destructor.
  running_ = true;
  const bool shown = WaitUntil([&] {
    for (const auto& w : ProcessTopWindows(process_.Id()))
      if (w.className == kFormClass && w.visible) form_ = w.handle;
    // An early exit also ends the wait, instead of using up the 30 seconds; form_ then stays null
    // and the start fails.
    return form_ != nullptr || process_.WaitForExit(0);
  }, 30000);
  if (!shown || !form_) {
    why = "no visible main window; the process's windows:\n" + Describe(TopWindows());
    return false;
  }
  return true;
}

bool QuorvelRun::Close(std::string& why) {
  if (!running_) return true;
  if (form_) ::PostMessageW(form_, WM_CLOSE, 0, 0);
  // The close question; answered "否", the program saves and ends.
  HWND question = nullptr;
  bool ended = false;
  WaitUntil([&] {
    if (process_.WaitForExit(0)) return ended = true;
    question = FindProcessBox(process_.Id(), kNoticeCaption);
    return question != nullptr;
  }, 15000);
  if (question && !ended) {
    PressBoxButton(question, IDNO);
    ended = WaitUntil([&] { return process_.WaitForExit(0); }, 15000);
  }
  if (!ended) {
    // The windows are listed first, because Terminate clears the process id that TopWindows needs.
    why = "Quorvel did not end after the close question; its windows:\n" + Describe(TopWindows());
    process_.Terminate();
  }
  running_ = false;
  return ended;
}

}  // namespace qvtest
