#pragma once
// One run of the real Quorvel.exe on the bench: its per-user data folder,
// its start up to the visible main window, and its proper end through the
// close question.
#include <string>
#include <vector>

#include "ProcessWindows.h"
#include "Win32TestSupport.h"

namespace qvtest {

inline constexpr wchar_t kFormClass[] = L"TQuorvelForm";
inline constexpr wchar_t kApplicationClass[] = L"TQuorvelApplication";
inline constexpr wchar_t kNoticeCaption[] = L"提示";

// The data folder the program uses: the user's application-data folder
// followed by "Orvane\", with the trailing backslash.
std::wstring QuorvelDataFolder();
// Removes the data folder and everything in it; true when it is gone.
bool ClearQuorvelDataFolder();

class QuorvelRun {
 public:
  QuorvelRun() = default;
  // Ends a run the test did not close: properly when it can, by handle else.
  ~QuorvelRun();
  QuorvelRun(const QuorvelRun&) = delete;
  QuorvelRun& operator=(const QuorvelRun&) = delete;

  // Starts the program and waits for its main window to be visible. On
  // failure, why says what was seen.
  bool Start(std::string& why);
  // WM_CLOSE, then "否" to the question whether to start receiving instead;
  // true when the process ended by itself.
  bool Close(std::string& why);

  HWND Form() const { return form_; }
  DWORD Id() const { return process_.Id(); }
  std::vector<TopWindow> TopWindows() const { return ProcessTopWindows(process_.Id()); }

 private:
  ChildProcess process_;
  HWND form_ = nullptr;
  bool running_ = false;
};

}  // namespace qvtest
