#include "ChatWindow.h"

#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

#include "AccObject.h"
#include "CallCounter.h"
#include "Clicks.h"
#include "Model.h"
#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

constexpr UINT_PTR kStopPollTimer = 1;
constexpr UINT_PTR kExitTimer = 2;
constexpr UINT_PTR kDecoyTimer = 3;
constexpr UINT_PTR kHangTimer = 4;
// Posted to each chat window once faults.msg_hang_on_file exists.
constexpr UINT kHangNowMessage = WM_APP + 1;

std::wstring g_stopFile;
std::wstring g_restartCommand;
bool g_hangFileSeen = false;  // the marker window's thread only

bool FileExists(const std::wstring& path) {
  return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void LogWindow(const char* event, HWND hwnd, const std::string& kind, const std::wstring& title,
               bool visible) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  Fields f;
  f["kind"] = kind;
  f["window"] = Narrow(title);
  f["hwnd"] = HandleValue(hwnd);
  f["visible"] = visible;
  f["rect"] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  Transcript::Get().Write(event, f);
}

[[noreturn]] void EndClient(const std::string& reason) {
  Fields f;
  f["reason"] = reason;
  Transcript::Get().Write("exit", f);
  CallCounter::Get().Stop();
  // Dialog threads and calls held by a hang fault must not keep the process.
  ExitProcess(0);
}

// Minimised and restored, only when it changes: every window gets a WM_SIZE
// when it is created.
void NoteWindowState(HWND hwnd, ClientWindow& w, WPARAM sizeKind) {
  const bool minimised = sizeKind == SIZE_MINIMIZED;
  if (minimised == w.minimised) return;
  w.minimised = minimised;
  RECT r{};
  GetWindowRect(hwnd, &r);
  Fields f;
  f["window"] = Narrow(w.plan.title);
  f["hwnd"] = HandleValue(hwnd);
  f["rect"] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  // Whether the restore took the foreground from the user.
  f["foreground"] = GetForegroundWindow() == hwnd;
  Transcript::Get().Write(minimised ? "window_minimised" : "window_restored", f);
}

// Shown first, then minimised, as a user minimises a chat: the restored place
// stays the shown one, and the system parks the window where it parks any
// minimised one (off-screen on Windows, a screen corner under Wine), with
// only its caption bar's size.
void MinimiseAsAUserDoes(HWND hwnd) { ShowWindow(hwnd, SW_SHOWMINNOACTIVE); }

void Paint(HWND hwnd, ClientWindow& w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all;
  GetClientRect(hwnd, &all);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           L"WenQuanYi Micro Hei");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  {
    std::lock_guard lock(Model::Get().mutex);
    std::function<void(const Node&)> draw = [&](const Node& n) {
      for (const auto& c : n.children) {
        RECT r = c->rect;
        if (!c->Action().empty() || c->cancels != 0) FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        std::wstring label = c->hasName ? c->name : L"(无名称)";
        label += L"  [" + std::to_wstring(c->role) + L"]";
        r.left += 4;
        DrawTextW(dc, label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        draw(*c);
      }
    };
    draw(*w.root);
  }
  if (w.plan.kind == "chat") {
    RECT input{8, all.bottom - 60, all.right - 160, all.bottom - 8};
    FrameRect(dc, &input, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&input, -4, -4);
    DrawTextW(dc, w.input.c_str(), -1, &input, DT_NOPREFIX | DT_WORDBREAK);
  }
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
}

void SendTyped(ClientWindow& w) {
  Fields f;
  f["window"] = Narrow(w.plan.title);
  f["hwnd"] = HandleValue(w.hwnd);
  f["text"] = Narrow(w.input);
  Transcript::Get().Write("message_sent", f);
  w.input.clear();
  InvalidateRect(w.hwnd, nullptr, TRUE);
}

bool LockedInput() { return Model::Get().scenario.faults.lockedInput; }

void LogKey(ClientWindow& w, WPARAM vk, const char* note) {
  Fields f;
  f["window"] = Narrow(w.plan.title);
  f["vk"] = static_cast<int>(vk);
  f["note"] = note;
  f["key_state"] = {{"shift", GetKeyState(VK_SHIFT)}, {"alt", GetKeyState(VK_MENU)}, {"lalt", GetKeyState(VK_LMENU)}};
  if (LockedInput()) f["locked_input"] = true;
  Transcript::Get().Write("key", f);
}

// A modifier that the sender holds with keybd_event. GetKeyState follows this
// thread's own input, which under Wine 8.0 does not see keys pressed while
// another window has the focus; the system-wide state does. Wine keeps a key
// that read "up" as "up" for 50 ms without asking again, so the system-wide
// state is read only here, never for the record. On a locked workstation
// simulated key presses go to the secure desktop, so neither state ever shows
// them: the locked_input fault takes every modifier as up.
bool ModifierDown(int vk) { return !LockedInput() && (GetKeyState(vk) < 0 || GetAsyncKeyState(vk) < 0); }

// A system keystroke says itself whether Alt is held: the context code, bit 29
// of lParam. The system sets it for a key pressed while Alt is down, so a
// locked client, which sees no key state, takes Alt from it alone.
bool AltInContext(UINT msg, LPARAM lParam) {
  if (msg != WM_SYSKEYDOWN) return false;
  return !LockedInput() || (HIWORD(lParam) & KF_ALTDOWN) != 0;
}

// A window that stops answering: whatever its thread is doing when the
// fault's moment comes, it never comes back.
[[noreturn]] void HangWindowThread(ClientWindow& w) {
  Fields f;
  f["window"] = Narrow(w.plan.title);
  f["hwnd"] = HandleValue(w.hwnd);
  Transcript::Get().Write("window_hung", f);
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (;;) WaitForSingleObject(never, INFINITE);
}

// Looked for with the stop file: the harness decides the moment the chat
// windows stop answering by creating the file.
void HangChatsOnceTheFileExists() {
  if (g_hangFileSeen || !FileExists(Model::Get().scenario.faults.msgHangOnFile)) return;
  g_hangFileSeen = true;
  for (const auto& w : Model::Get().windows)
    if (w->plan.kind == "chat" && w->hwnd != nullptr) PostMessageW(w->hwnd, kHangNowMessage, 0, 0);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ClientWindow* w = Model::Get().ByHandle(hwnd);
  switch (msg) {
    case WM_GETOBJECT:
      // Wine passes wParam 0xffffffff; only the low 32 bits of lParam count.
      if (w != nullptr && static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
        CallCounter::Get().CountRoot();
        IAccessible* root = NewAccObject(w->root);
        LRESULT r = LresultFromObject(IID_IAccessible, wParam, root);
        root->Release();
        return r;
      }
      break;
    case WM_PAINT:
      if (w != nullptr) {
        Paint(hwnd, *w);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (w != nullptr) w->buttonDown = POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      return 0;
    case WM_SIZE:
      if (w != nullptr) NoteWindowState(hwnd, *w, wParam);
      break;
    case WM_LBUTTONUP:
      if (w != nullptr && IsIconic(hwnd)) {
        // A minimised window has no client area: nothing lies under a point.
        Fields f;
        f["window"] = Narrow(w->plan.title);
        f["hwnd"] = HandleValue(hwnd);
        f["x"] = (short)LOWORD(lParam);
        f["y"] = (short)HIWORD(lParam);
        f["target"] = nullptr;
        f["ignored"] = "the window is minimised";
        Transcript::Get().Write("click", f);
        w->buttonDown = POINT{-1, -1};
        return 0;
      }
      if (w != nullptr) {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        bool pressed = w->buttonDown.x == pt.x && w->buttonDown.y == pt.y;
        w->buttonDown = POINT{-1, -1};
        if (pressed) OnClick(*w, pt);
      }
      return 0;
    case WM_IME_CHAR:
      if (w != nullptr) {
        if (w->input.empty()) {
          // Lets a harness see a reply half typed without reading the box.
          Fields f;
          f["window"] = Narrow(w->plan.title);
          f["hwnd"] = HandleValue(hwnd);
          Transcript::Get().Write("input_started", f);
        }
        w->input.push_back(static_cast<wchar_t>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        // A client busy with each character: the sender waits for the answer.
        const int delay = Model::Get().scenario.faults.inputDelayMs;
        if (delay > 0) Sleep(static_cast<DWORD>(delay));
      }
      return 0;
    case WM_CHAR:
      return 0;  // typing reaches the input box as WM_IME_CHAR only
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (w == nullptr) break;
      if (wParam == VK_RETURN) {
        if (ModifierDown(VK_SHIFT)) {
          w->input += L"\r\n";
          InvalidateRect(hwnd, nullptr, TRUE);
        } else {
          LogKey(*w, wParam, "Enter without Shift is ignored");
        }
        return 0;
      }
      if (wParam == 'S') {
        if (AltInContext(msg, lParam) || ModifierDown(VK_MENU)) {
          SendTyped(*w);
        } else {
          LogKey(*w, wParam, "S without Alt is ignored");
        }
        return 0;
      }
      return 0;
    case WM_CLOSE:
      if (w != nullptr) {
        LogWindow("window_closed", hwnd, w->plan.kind, w->plan.title, false);
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case kHangNowMessage:
      if (w != nullptr) HangWindowThread(*w);
      break;
    case WM_TIMER:
      if (wParam == kHangTimer && w != nullptr) HangWindowThread(*w);
      if (wParam == kStopPollTimer) {
        if (FileExists(g_stopFile)) EndClient("stop file");
        HangChatsOnceTheFileExists();
      }
      if (wParam == kExitTimer) EndClient("exit_at_ms fault");
      if (wParam == kDecoyTimer) {
        KillTimer(hwnd, kDecoyTimer);
        OpenDecoyDialog(hwnd);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Each window of the scenario runs on a UI thread of its own, as one hung
// window must not take the others, or the marker window's timers, with it.
void RunWindowThread(HINSTANCE instance, ClientWindow* w, POINT at, HANDLE created) {
  // WM_GETOBJECT hands out objects of the multithreaded apartment.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const auto& s = w->plan;
  HWND hwnd = CreateWindowExW(0, kClientClass, s.title.c_str(), WS_POPUP | WS_CLIPCHILDREN, at.x, at.y, s.width,
                              s.height, nullptr, nullptr, instance, nullptr);
  {
    std::lock_guard lock(Model::Get().mutex);
    w->hwnd = hwnd;
  }
  if (s.visible) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  if (s.visible && s.minimised) MinimiseAsAUserDoes(hwnd);
  LogWindow("window_shown", hwnd, s.kind, s.title, s.visible);
  // A window's own moment goes first; the client-wide one takes the chat windows.
  const int hangAt = s.msgHangFromMs.value_or(s.kind == "chat" ? Model::Get().scenario.faults.msgHangFromMs : -1);
  if (hangAt >= 0) {
    const auto remaining = std::max<std::int64_t>(1, hangAt - Transcript::Get().ElapsedMs());
    SetTimer(hwnd, kHangTimer, static_cast<UINT>(remaining), nullptr);
  }
  SetEvent(created);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

void SetRestartCommand(const std::wstring& commandLine) { g_restartCommand = commandLine; }

void RestartClient(const std::string& reason) {
  std::wstring command = g_restartCommand;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  Fields f;
  f["reason"] = reason;
  f["restart"] = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &process) != FALSE;
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  Transcript::Get().Write("exit", f);
  CallCounter::Get().Stop();
  ExitProcess(0);
}

HWND CreateClientWindows(HINSTANCE instance, const std::wstring& stopFile) {
  g_stopFile = stopFile;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ClientProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kClientClass;
  RegisterClassExW(&wc);

  auto& model = Model::Get();
  // The client's marker window is there before any window it shows, so the
  // QQ number can be read as soon as a chat window is.
  std::wstring markerTitle = kMarkerPrefix + model.scenario.qq;
  HWND marker = CreateWindowExW(0, kClientClass, markerTitle.c_str(), WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, instance, nullptr);
  LogWindow("window_shown", marker, "marker", markerTitle, false);

  int screenW = GetSystemMetrics(SM_CXSCREEN);
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  int chats = 0;
  int popups = 0;
  HANDLE created = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  for (auto& w : model.windows) {
    const auto& s = w->plan;
    POINT at;
    if (s.pos) {
      at = POINT{(*s.pos)[0], (*s.pos)[1]};
    } else if (s.kind == "popup") {
      at = POINT{screenW - s.width - 20 - 24 * popups, screenH - s.height - 60 - 24 * popups};
      ++popups;
    } else {
      at = POINT{40 + 40 * chats, 30 + 30 * chats};
      ++chats;
    }
    // One window at a time, so they appear in the scenario's order.
    std::thread(RunWindowThread, instance, w.get(), at, created).detach();
    WaitForSingleObject(created, INFINITE);
  }
  CloseHandle(created);

  SetTimer(marker, kStopPollTimer, 100, nullptr);
  const auto& f = model.scenario.faults;
  // Fault moments count from the client's start, not from here.
  auto remaining = [](int at) {
    return static_cast<UINT>(std::max<std::int64_t>(1, at - Transcript::Get().ElapsedMs()));
  };
  if (f.exitAtMs >= 0) SetTimer(marker, kExitTimer, remaining(f.exitAtMs), nullptr);
  if (f.decoyDialogAtMs >= 0) SetTimer(marker, kDecoyTimer, remaining(f.decoyDialogAtMs), nullptr);
  return marker;
}

}  // namespace fakeqq
