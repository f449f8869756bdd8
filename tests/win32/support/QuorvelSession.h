#pragma once
// One run of the real Quorvel.exe for a test case: started, its main window
// found, and at the end closed as a user closes it (receiving switched off,
// the close question answered "否"), or ended by its handle only when it does
// not go. No Quorvel.exe outlives the case, so the next start is a first start.
#include <string>
#include <vector>

#include "ProcessWindows.h"
#include "Win32TestSupport.h"

namespace quorvel::test {

inline constexpr wchar_t kFormClass[] = L"TQuorvelForm";
inline constexpr wchar_t kApplicationClass[] = L"TQuorvelApplication";
inline constexpr wchar_t kStartCaption[] = L"开始自动接收";
inline constexpr wchar_t kStopCaption[] = L"停止自动接收";
inline constexpr wchar_t kCloseQuestion[] = L"Quorvel没有启动,是否启动并最小化!";
inline constexpr wchar_t kNoticeCaption[] = L"提示";
inline constexpr wchar_t kNoCaption[] = L"否";

class QuorvelSession {
 public:
  QuorvelSession() = default;
  // Closes a run the test did not close: as a user when it can, by handle else.
  ~QuorvelSession();
  QuorvelSession(const QuorvelSession&) = delete;
  QuorvelSession& operator=(const QuorvelSession&) = delete;

  // Starts the program and waits until its main window shows, with the
  // receiving switch on it. On failure, why says what was seen.
  bool Start(std::string& why);
  // The same for another copy of the program (an installed one).
  bool Start(std::string& why, const std::wstring& program);
  // Closes the program: receiving off, close, "否"; true when it ended by
  // itself. Otherwise why says what was seen, and the process is ended by
  // its handle.
  bool Close(std::string& why);

  ChildProcess& Process() { return process_; }
  DWORD Id() const { return process_.Id(); }
  HWND Form() const { return form_; }
  std::vector<TopWindow> TopWindows() const { return ProcessTopWindows(process_.Id()); }
  bool Ended() { return process_.WaitForExit(0); }

  HWND PlanButton() const { return plan_; }
  std::wstring PlanCaption() const { return WindowText(plan_); }
  bool Receiving() const { return PlanCaption() == kStopCaption; }
  // Presses the receiving switch and waits until its caption has changed.
  bool TogglePlan();

  // Asks the window to close as the title bar's close box does.
  void PostClose() const;
  // The close question that closing while stopped shows; null while none.
  HWND CloseQuestion() const;

 private:
  bool CloseAsUser(std::string& why);

  ChildProcess process_;
  HWND form_ = nullptr;
  HWND plan_ = nullptr;
};

}  // namespace quorvel::test
