// e2ectl.exe: the few things the end-to-end harness must do from inside the
// Wine desktop, as a user would.
//   e2ectl wait-window CLASS TIMEOUT_MS   exit 0 once a top-level window of that class exists
//   e2ectl close-app TIMEOUT_MS           closes Quorvel's main window (switching receiving off
//                                         when the close only hid it) and answers its close
//                                         question with No; exit 0 once the window is gone
//   e2ectl show-page INDEX                brings Quorvel's main window to the front on the page of
//                                         its tab control with that index (0 = the first)
//   e2ectl switch-receiving on|off TIMEOUT_MS
//                                         presses the window's start/stop button when receiving is
//                                         not already so, and waits until the button says it is;
//                                         prints "receiving on" or "receiving off"
//   e2ectl records                        prints, as UTF-8, today's count the window shows below
//                                         "今日接收数量" on the first line, then one line per row of
//                                         its record list, top to bottom, the cells tab-separated
//   e2ectl hold-lock FILE OFFSET LENGTH STOP_FILE
//                                         takes an exclusive byte-range lock (LockFileEx) on FILE, as
//                                         another program holding a database does, prints "held", keeps
//                                         it until STOP_FILE exists, then prints "released" (bench/run-faults
//                                         holds the write lock of the receive log's -shm file so)
//   e2ectl status                         prints, as UTF-8, the window's status line (how receiving
//                                         stands, beside the page tabs)
//   e2ectl ping STOP_FILE                 sends WM_NULL to Quorvel's main window every 200 ms until
//                                         STOP_FILE exists, then prints "LONGEST PINGS UNANSWERED":
//                                         the longest answer time in ms, the pings sent, and those
//                                         not answered within 30 s, the bound this puts on a hang
//   e2ectl kill IMAGE                     ends every process of that image name (such as Quorvel.exe)
//                                         with TerminateProcess, as a crash or Task Manager does: no
//                                         close question, no clean-up of its own; prints how many
//   e2ectl open-record NAME TIMEOUT_MS [TITLE...]
//                                         double-clicks the record named NAME on Quorvel's record page and
//                                         prints what the shell opened for it, once each TITLE is shown
//                                         (OpenRecord.h)
//   e2ectl threads IMAGE STOP_FILE        every 500 ms until STOP_FILE exists, prints the threads the
//                                         system counts for the process of that image name:
//                                         "MS_SINCE_START ALL POOL" per line (0 0 while none runs),
//                                         POOL being those the system named as its own thread-pool
//                                         workers ("wine_threadpool_worker" under Wine)
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ControlIds.h"
#include "OpenRecord.h"
#include "RemoteListView.h"

namespace {

constexpr wchar_t kMainClass[] = L"TQuorvelForm";

bool WaitFor(DWORD limitMs, bool (*condition)(void*), void* arg) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    if (condition(arg)) return true;
    if (GetTickCount64() - start > limitMs) return false;
    Sleep(100);
  }
}

struct BoxSearch {
  DWORD pid;
  HWND box;
};

// A message box of the program: a visible "#32770" window of its process with a No button.
HWND FindQuestion(DWORD pid) {
  BoxSearch s{pid, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<BoxSearch*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (owner != s->pid || std::wstring(cls) != L"#32770" || !IsWindowVisible(h)) return TRUE;
        if (GetDlgItem(h, IDNO) == nullptr) return TRUE;
        s->box = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.box;
}

int WaitWindow(const std::wstring& cls, DWORD limitMs) {
  bool found = WaitFor(limitMs, [](void* c) {
    return FindWindowW(static_cast<std::wstring*>(c)->c_str(), nullptr) != nullptr;
  }, const_cast<std::wstring*>(&cls));
  std::printf(found ? "found\n" : "not found\n");
  return found ? 0 : 1;
}

constexpr wchar_t kStopCaption[] = L"\x505C\x6B62\x81EA\x52A8\x63A5\x6536";   // "停止自动接收"
constexpr wchar_t kStartCaption[] = L"\x5F00\x59CB\x81EA\x52A8\x63A5\x6536";  // "开始自动接收"

// The button that switches receiving: its caption says what a press does.
HWND FindPlanButton(HWND main, const wchar_t* caption) {
  for (HWND child = FindWindowExW(main, nullptr, L"Button", nullptr); child != nullptr;
       child = FindWindowExW(main, child, L"Button", nullptr)) {
    wchar_t text[64] = {};
    GetWindowTextW(child, text, 64);
    if (std::wstring(text) == caption) return child;
  }
  return nullptr;
}

// The button that switches receiving off while it is on.
HWND FindStopButton(HWND main) { return FindPlanButton(main, kStopCaption); }

// A click on the button, as its parent hears of it.
void Press(HWND main, HWND button) {
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// While receiving, the close box only hides the window to the tray; a user
// who wants the program gone switches receiving off first and closes again.
int CloseApp(DWORD limitMs) {
  HWND main = FindWindowW(kMainClass, nullptr);
  if (main == nullptr) {
    std::printf("not running\n");
    return 3;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  PostMessageW(main, WM_CLOSE, 0, 0);
  bool answered = false;
  bool stopped = false;
  ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start <= limitMs) {
    if (!IsWindow(main)) {
      std::printf("closed%s%s\n", stopped ? " after switching receiving off" : "",
                  answered ? " after answering No" : "");
      return 0;
    }
    if (HWND box = FindQuestion(pid); box != nullptr && !answered) {
      // The No button, as a click on it would do.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
      answered = true;
    } else if (!answered && !stopped && !IsWindowVisible(main)) {
      // Hidden while receiving: the close went to the tray. A window hidden
      // before the close gets the press and the second close behind the
      // first one, as posted messages are handled in order.
      if (HWND button = FindStopButton(main); button != nullptr) {
        Press(main, button);
        PostMessageW(main, WM_CLOSE, 0, 0);
        stopped = true;
      }
    }
    Sleep(100);
  }
  std::printf("still open (%s, %s)\n", IsWindowVisible(main) ? "visible" : "hidden",
              answered ? "answered No" : "no close question seen");
  return 1;
}

// Selecting a tab by its focus, as a click on it does: the tab control tells
// its parent, which shows that page's controls.
int ShowPage(int index) {
  HWND main = FindWindowW(kMainClass, nullptr);
  if (main == nullptr) {
    std::printf("not running\n");
    return 3;
  }
  HWND tab = FindWindowExW(main, nullptr, WC_TABCONTROLW, nullptr);
  if (tab == nullptr || index < 0 || index >= static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0))) {
    std::printf("no such page\n");
    return 1;
  }
  ShowWindow(main, SW_SHOWNORMAL);
  SetForegroundWindow(main);
  SendMessageW(tab, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const int shown = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  std::printf("page %d\n", shown);
  return shown == index ? 0 : 1;
}

// Receiving on or off as a user switches it: the big button, pressed only
// when receiving is not so already; done once the button's caption says so.
int SwitchReceiving(bool on, DWORD limitMs) {
  HWND main = FindWindowW(kMainClass, nullptr);
  if (main == nullptr) {
    std::printf("not running\n");
    return 3;
  }
  const wchar_t* done = on ? kStopCaption : kStartCaption;
  if (HWND button = FindPlanButton(main, on ? kStartCaption : kStopCaption); button != nullptr) Press(main, button);
  struct Wanted {
    HWND main;
    const wchar_t* caption;
  } wanted{main, done};
  const bool switched = WaitFor(limitMs, [](void* w) {
    auto* want = static_cast<Wanted*>(w);
    return FindPlanButton(want->main, want->caption) != nullptr;
  }, &wanted);
  std::printf(switched ? "receiving %s\n" : "still not %s\n", on ? "on" : "off");
  return switched ? 0 : 1;
}

struct ChildSearch {
  const wchar_t* cls;
  HWND found;
};

HWND FindDescendant(HWND parent, const wchar_t* cls) {
  ChildSearch s{cls, nullptr};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<ChildSearch*>(lp);
        wchar_t name[64] = {};
        GetClassNameW(h, name, 64);
        if (lstrcmpiW(name, s->cls) != 0) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

void PrintUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                        nullptr);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// A message to a window of another process, with a bound on its answer in
// case that process hangs; 0 when none came.
DWORD_PTR Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &answer)) return 0;
  return answer;
}

// A control's text as its own process answers it: a control of another
// process gives its text only when asked by message.
std::wstring ControlText(HWND control) {
  wchar_t text[256] = {};
  Ask(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return text;
}

// What the record page shows, read from outside as a user's eye would: the
// count in the window's header and the record list, whichever page is in front.
int HoldLock(const std::wstring& file, DWORD offset, DWORD length, const std::wstring& stopFile) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("cannot open (%lu)\n", GetLastError());
    return 1;
  }
  OVERLAPPED at{};
  at.Offset = offset;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0, &at)) {
    std::printf("cannot lock (%lu)\n", GetLastError());
    CloseHandle(h);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(100);
  UnlockFileEx(h, 0, length, 0, &at);
  CloseHandle(h);
  std::printf("released\n");
  return 0;
}

// The status line's id, as the window's layout gives it.
constexpr int kStatusLineId = 904;

int Status() {
  HWND main = FindWindowW(kMainClass, nullptr);
  if (main == nullptr) {
    std::printf("not running\n");
    return 3;
  }
  HWND line = GetDlgItem(main, kStatusLineId);
  if (line == nullptr) {
    std::printf("no status line\n");
    return 1;
  }
  wchar_t text[256] = {};
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(line, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 10000, &ignored)) {
    std::printf("no answer\n");  // the window is busy, or hung
    return 1;
  }
  PrintUtf8(std::wstring(text) + L"\n");
  return 0;
}

int Records() {
  HWND main = FindWindowW(kMainClass, nullptr);
  if (main == nullptr) {
    std::printf("not running\n");
    return 3;
  }
  HWND count = GetDlgItem(main, qvform::ControlId(u"RevNum"));
  HWND list = FindDescendant(main, WC_LISTVIEWW);
  if (count == nullptr || list == nullptr) {
    std::printf("no record list\n");
    return 1;
  }
  qvform::RemoteListView remote(list);
  const int rows = remote.Usable() ? remote.ItemCount() : -1;
  HWND header = reinterpret_cast<HWND>(Ask(list, LVM_GETHEADER, 0, 0));
  const int columns = header != nullptr ? static_cast<int>(Ask(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  if (rows < 0 || columns <= 0) {
    std::printf("record list unreadable\n");
    return 1;
  }
  PrintUtf8(ControlText(count) + L"\n");
  for (int row = 0; row < rows; ++row) {
    std::wstring line;
    for (int column = 0; column < columns; ++column) line += (column ? L"\t" : L"") + remote.ItemText(row, column);
    PrintUtf8(line + L"\n");
  }
  return 0;
}

// How long the main window takes to answer a message, at its worst, while the
// run goes on: a window that stops answering shows as the time it took, and
// one that does not answer within kHangBoundMs counts as not answering at all.
// The bound tells a hang from a busy machine: a bench whose two cores are
// loaded has been seen to leave the window silent for 10 s.
constexpr UINT kHangBoundMs = 30000;

int Ping(const std::wstring& stopFile) {
  DWORD longest = 0;
  int pings = 0;
  int unanswered = 0;
  while (GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (HWND main = FindWindowW(kMainClass, nullptr)) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR ignored = 0;
      const bool answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, kHangBoundMs, &ignored) != 0;
      const DWORD took = static_cast<DWORD>(GetTickCount64() - start);
      if (took > longest) longest = took;
      ++pings;
      // A window that went away meanwhile (a restart) did not fail to answer.
      if (!answered && IsWindow(main)) ++unanswered;
    }
    Sleep(200);
  }
  std::printf("%lu %d %d\n", static_cast<unsigned long>(longest), pings, unanswered);
  return 0;
}

// The ids of the running processes of this image name.
std::vector<DWORD> ProcessesOf(const std::wstring& image) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, image.c_str()) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

int Kill(const std::wstring& image) {
  int killed = 0;
  for (DWORD id : ProcessesOf(image)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (process == nullptr) continue;
    if (TerminateProcess(process, 1)) {
      WaitForSingleObject(process, 10000);
      ++killed;
    }
    CloseHandle(process);
  }
  std::printf("killed %d\n", killed);
  return killed > 0 ? 0 : 1;
}

struct ThreadCount {
  int all = 0;
  int pool = 0;
};

// Windows 10's thread names; looked up at run time, as older systems lack them.
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

bool IsPoolWorker(DWORD thread, GetThreadDescriptionFn describe) {
  if (describe == nullptr) return false;
  HANDLE h = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
  if (h == nullptr) return false;
  PWSTR name = nullptr;
  bool pool = false;
  if (SUCCEEDED(describe(h, &name)) && name != nullptr) {
    pool = std::wstring(name).find(L"threadpool") != std::wstring::npos;
    LocalFree(name);
  }
  CloseHandle(h);
  return pool;
}

ThreadCount CountThreads(DWORD process, GetThreadDescriptionFn describe) {
  ThreadCount count;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return count;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process) continue;
    ++count.all;
    if (IsPoolWorker(entry.th32ThreadID, describe)) ++count.pool;
  }
  CloseHandle(snapshot);
  return count;
}

int Threads(const std::wstring& image, const std::wstring& stopFile) {
  const auto describe = reinterpret_cast<GetThreadDescriptionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  const ULONGLONG start = GetTickCount64();
  while (GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ThreadCount count;
    for (DWORD id : ProcessesOf(image)) {
      const ThreadCount one = CountThreads(id, describe);
      count.all += one.all;
      count.pool += one.pool;
    }
    std::printf("%llu %d %d\n", static_cast<unsigned long long>(GetTickCount64() - start), count.all, count.pool);
    std::fflush(stdout);
    Sleep(500);
  }
  return 0;
}

}  // namespace

int wmain() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int rc = 2;
  if (argv != nullptr && argc == 4 && std::wstring(argv[1]) == L"wait-window") {
    rc = WaitWindow(argv[2], static_cast<DWORD>(_wtoi(argv[3])));
  } else if (argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"close-app") {
    rc = CloseApp(static_cast<DWORD>(_wtoi(argv[2])));
  } else if (argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"show-page") {
    rc = ShowPage(_wtoi(argv[2]));
  } else if (argv != nullptr && argc == 4 && std::wstring(argv[1]) == L"switch-receiving" &&
             (std::wstring(argv[2]) == L"on" || std::wstring(argv[2]) == L"off")) {
    rc = SwitchReceiving(std::wstring(argv[2]) == L"on", static_cast<DWORD>(_wtoi(argv[3])));
  } else if (argv != nullptr && argc == 6 && std::wstring(argv[1]) == L"hold-lock") {
    rc = HoldLock(argv[2], static_cast<DWORD>(_wtoi(argv[3])), static_cast<DWORD>(_wtoi(argv[4])), argv[5]);
  } else if (argv != nullptr && argc == 2 && std::wstring(argv[1]) == L"status") {
    rc = Status();
  } else if (argv != nullptr && argc == 2 && std::wstring(argv[1]) == L"records") {
    rc = Records();
  } else if (argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"ping") {
    rc = Ping(argv[2]);
  } else if (argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"kill") {
    rc = Kill(argv[2]);
  } else if (argv != nullptr && argc == 4 && std::wstring(argv[1]) == L"threads") {
    rc = Threads(argv[2], argv[3]);
  } else if (argv != nullptr && argc >= 4 && std::wstring(argv[1]) == L"open-record") {
    rc = OpenRecord(argv[2], static_cast<DWORD>(_wtoi(argv[3])), std::vector<std::wstring>(argv + 4, argv + argc));
  } else {
    std::fprintf(stderr,
                 "usage: e2ectl wait-window CLASS TIMEOUT_MS | close-app TIMEOUT_MS | show-page INDEX"
                 " | switch-receiving on|off TIMEOUT_MS | records | status"
                 " | hold-lock FILE OFFSET LENGTH STOP_FILE | ping STOP_FILE | kill IMAGE"
                 " | threads IMAGE STOP_FILE | open-record NAME TIMEOUT_MS [TITLE...]\n");
  }
  if (argv != nullptr) LocalFree(argv);
  std::fflush(stdout);
  return rc;
}
