/*
 * Declares the desktop calls and the memory kept about other processes' rights. A post refused by
 * the system's filter records the window's process; RunsWithHigherRights looks there first, then
 * in a cache of token comparisons. One mutex covers both records, so threads may share the object.
 */
#pragma once
// Windows, their facts and messages, over user32.
#include <map>
#include <mutex>
#include <set>

#include "platform/IDesktop.h"

namespace quorvel::win32 {

class Win32Desktop final : public IDesktop {
 public:
  HWnd GetForegroundWindow() override;
  HWnd GetDesktopWindow() override;
  bool SetForegroundWindow(HWnd window) override;
  HWnd GetWindow(HWnd window, std::uint32_t command) override;
  HWnd GetParent(HWnd window) override;
  Text GetClassName(HWnd window, int bufferChars = 255) override;
  Text GetWindowText(HWnd window, int bufferChars = 255) override;
  std::optional<Text> GetControlText(HWnd window, int bufferChars) override;
  bool IsWindow(HWnd window) override;
  bool IsWindowVisible(HWnd window) override;
  bool IsIconic(HWnd window) override;
  bool GetWindowRect(HWnd window, Rect& rect) override;
  bool GetRestoredWindowRect(HWnd window, Rect& rect) override;
  std::uint32_t GetWindowThreadProcessId(HWnd window, std::uint32_t* processId) override;
  int GetDlgCtrlID(HWnd window) override;
  HWnd GetDlgItem(HWnd dialog, int controlId) override;
  HWnd FindWindow(const Text* className, const Text* title) override;
  HWnd FindWindowEx(HWnd parent, HWnd childAfter, const Text* className, const Text* title) override;
  std::vector<HWnd> EnumChildWindows(HWnd parent) override;
  bool ShowWindow(HWnd window, int command) override;
  bool SetWindowPos(HWnd window, HWnd insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) override;
  std::optional<std::intptr_t> SendMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                           std::intptr_t lParam) override;
  bool PostMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
  std::optional<std::intptr_t> SendTextMessage(HWnd window, std::uint32_t msg, std::uintptr_t wParam,
                                               const Text& text) override;
  int GetScreenDpi() override;
  DpiAwareness GetWindowDpiAwareness(HWnd window) override;
  // Returns the awareness the thread had before, so that a caller can restore it. Where the DPI
  // functions are missing, nothing changes and the answer is PerMonitor.
  DpiAwareness SetThreadDpiAwareness(DpiAwareness awareness) override;
  int GetDpiForWindow(HWnd window) override;
  // False also covers the cases where the process or its token cannot be read and no refused post
  // is on record.
  bool RunsWithHigherRights(HWnd window) override;

 private:
  // After a failed post: remembers the window's process when the system's
  // message filter refused it.
  void NotePostRefused(HWnd window);

  // Not held while a token is read, so two threads may look up the same process at once; each then
  // stores its own result.
  std::mutex refusedMutex_;
  std::set<unsigned long> refusedProcesses_;  // process ids
  struct KnownRights {
    std::uint64_t start = 0;  // the process's creation time
    bool higher = false;
  };
  // On reaching this count the whole map is emptied before the next entry goes in. A dropped
  // process is simply looked up again.
  static constexpr std::size_t kHigherRightsKept = 64;
  std::map<unsigned long, KnownRights> higherRights_;  // by process id, under refusedMutex_
};

}  // namespace quorvel::win32
