// e2ectl.exe: the few things the end-to-end harness must do from inside the
// Wine desktop, as a user would.
//   e2ectl wait-window CLASS TIMEOUT_MS   exit 0 once a top-level window of that class exists
//   e2ectl close-app TIMEOUT_MS           closes Quorvel's main window (switching receiving off
//                                         when the close only hid it) and answers its close
//                                         question with No; exit 0 once the window is gone
//   e2ectl show-page INDEX                brings Quorvel's main window to the front on the page of
//                                         its tab control with that index (0 = the first)
//   e2ectl ping STOP_FILE                 sends WM_NULL to Quorvel's main window every 200 ms until
//                                         STOP_FILE exists, then prints the longest answer time in ms
//                                         (a send that takes 10 s is cut off at that)
//   e2ectl kill IMAGE                     ends every process of that image name (such as Quorvel.exe)
//                                         with TerminateProcess, as a crash or Task Manager does: no
//                                         close question, no clean-up of its own; prints how many
//   e2ectl open-record NAME TIMEOUT_MS    double-clicks the record named NAME on Quorvel's record page and
//                                         prints what the shell opened for it (OpenRecord.h)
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

#include "OpenRecord.h"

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

// The button that switches receiving off while it is on.
HWND FindStopButton(HWND main) {
  for (HWND child = FindWindowExW(main, nullptr, L"Button", nullptr); child != nullptr;
       child = FindWindowExW(main, child, L"Button", nullptr)) {
    wchar_t text[64] = {};
    GetWindowTextW(child, text, 64);
    if (std::wstring(text) == L"\x505C\x6B62\x81EA\x52A8\x63A5\x6536") return child;  // "停止自动接收"
  }
  return nullptr;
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
  ULONGLONG closeSent = start;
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
    } else if (!answered && !stopped && !IsWindowVisible(main) && GetTickCount64() - closeSent > 2000) {
      if (HWND button = FindStopButton(main); button != nullptr) {
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        PostMessageW(main, WM_CLOSE, 0, 0);
        stopped = true;
        closeSent = GetTickCount64();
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

// How long the main window takes to answer a message, at its worst, while the
// run goes on: a window that stops answering shows as the time it took.
int Ping(const std::wstring& stopFile) {
  DWORD longest = 0;
  int pings = 0;
  while (GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (HWND main = FindWindowW(kMainClass, nullptr)) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
      const DWORD took = static_cast<DWORD>(GetTickCount64() - start);
      if (took > longest) longest = took;
      ++pings;
    }
    Sleep(200);
  }
  std::printf("%lu %d\n", static_cast<unsigned long>(longest), pings);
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
  } else if (argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"ping") {
    rc = Ping(argv[2]);
  } else if (argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"kill") {
    rc = Kill(argv[2]);
  } else if (argv != nullptr && argc == 4 && std::wstring(argv[1]) == L"threads") {
    rc = Threads(argv[2], argv[3]);
  } else if (argv != nullptr && argc == 4 && std::wstring(argv[1]) == L"open-record") {
    rc = OpenRecord(argv[2], static_cast<DWORD>(_wtoi(argv[3])));
  } else {
    std::fprintf(stderr,
                 "usage: e2ectl wait-window CLASS TIMEOUT_MS | close-app TIMEOUT_MS | show-page INDEX | ping STOP_FILE"
                 " | kill IMAGE | threads IMAGE STOP_FILE | open-record NAME TIMEOUT_MS\n");
  }
  if (argv != nullptr) LocalFree(argv);
  std::fflush(stdout);
  return rc;
}
