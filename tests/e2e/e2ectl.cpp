// e2ectl.exe: the few things the end-to-end harness must do from inside the
// Wine desktop, as a user would.
//   e2ectl wait-window CLASS TIMEOUT_MS   exit 0 once a top-level window of that class exists
//   e2ectl close-app TIMEOUT_MS           closes Quorvel's main window and answers its
//                                         close question with No; exit 0 once the window is gone
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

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
  ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start <= limitMs) {
    if (!IsWindow(main)) {
      std::printf(answered ? "closed after answering No\n" : "closed\n");
      return 0;
    }
    if (HWND box = FindQuestion(pid); box != nullptr && !answered) {
      // The No button, as a click on it would do.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
      answered = true;
    }
    Sleep(100);
  }
  std::printf("still open (%s, %s)\n", IsWindowVisible(main) ? "visible" : "hidden",
              answered ? "answered No" : "no close question seen");
  return 1;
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
  } else {
    std::fprintf(stderr, "usage: e2ectl wait-window CLASS TIMEOUT_MS | close-app TIMEOUT_MS\n");
  }
  if (argv != nullptr) LocalFree(argv);
  std::fflush(stdout);
  return rc;
}
