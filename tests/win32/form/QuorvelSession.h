#pragma once
// One run of the real Quorvel.exe for a test case: started, its main window
// found, and at the end closed as a user closes it (receiving switched off,
// the close question answered No), or ended by its handle when it does not
// go. No Quorvel.exe outlives the case, so the next start is a first start.
#include <string>

#include "Win32TestSupport.h"

namespace qvform {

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
  ~QuorvelSession();
  QuorvelSession(const QuorvelSession&) = delete;
  QuorvelSession& operator=(const QuorvelSession&) = delete;

  // Starts the program and waits until its main window shows, with the
  // receiving switch on it. False when it did not within the time.
  bool Start();
  qvtest::ChildProcess& Process() { return process_; }
  DWORD Id() const { return process_.Id(); }
  HWND Form() const { return form_; }
  HWND PlanButton() const { return plan_; }
  std::wstring PlanCaption() const;
  bool Receiving() const { return PlanCaption() == kStopCaption; }
  bool Ended() { return process_.WaitForExit(0); }

  // Presses the receiving switch and waits until its caption has changed.
  bool TogglePlan();
  // Asks the window to close as the title bar's close box does.
  void PostClose() const;
  // The close question that closing while stopped shows; null while none.
  HWND CloseQuestion() const;
  // Closes the program: off, close, No; true when it ended by itself.
  bool Close();

 private:
  qvtest::ChildProcess process_;
  HWND form_ = nullptr;
  HWND plan_ = nullptr;
};

}  // namespace qvform
