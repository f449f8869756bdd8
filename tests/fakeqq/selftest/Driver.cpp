/*
 * Runs a fake chat client as a child process and checks it from outside, through what it writes to
 * disk and what its windows show. A Client writes its scenario into a new temp folder, starts the
 * program on it, and answers questions about events by reading the transcript again each time.
 * Stopping goes through a stop file first and by force only after a wait. The free functions work
 * on window handles: they read a window's accessibility tree into a flat list, post clicks, and
 * find and read dialogs.
 */
#include "Driver.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Text.h"

namespace selftest {

std::string Narrow(const std::wstring& w) { return fakeqq::Narrow(w); }

// The condition is tested before the clock, so it runs at least once even with a limit of 0, and
// once more after the last sleep. A slow condition can overrun the limit, as nothing interrupts
// it.
bool WaitFor(const std::function<bool()>& condition, DWORD limitMs) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() - start > limitMs) return false;
    // Keep this thread's own windows (none, but COM may have some) served.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(50);
  }
}

namespace {

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return fakeqq::FolderOf(path);
}

std::wstring NewFolder() {
  // Tells apart folders made by one process within the same clock tick.
  static int counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Wine reuses small process ids from one run to the next; the tick count
  // keeps a new run from reading an old run's transcript.
  std::wstring dir = std::wstring(temp) + L"fakeqq-selftest-" + std::to_wstring(GetCurrentProcessId()) +
                     L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

}  // namespace

Client::Client(const std::string& scenarioJson) : folder_(NewFolder()) {
  std::wstring scenario = folder_ + L"\\scenario.json";
  transcript_ = folder_ + L"\\transcript.jsonl";
  stopFile_ = folder_ + L"\\stop";
  {
    // The inner block closes the stream, and so flushes the scenario to disk, before the child
    // starts and reads it.
    std::ofstream out(std::filesystem::path(scenario), std::ios::binary);
    out << scenarioJson;
  }
  std::wstring cmd = L"\"" + ExeFolder() + L"QQ.exe\" \"" + scenario + L"\" --transcript \"" +
                     transcript_ + L"\" --stop-file \"" + stopFile_ + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  // CreateProcessW may write into its command line, hence the mutable buffer. After a failed start
  // the zeroed handles make Stop, Ready and the destructor skip the process.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
    pi_ = PROCESS_INFORMATION{};
}

Client::~Client() {
  // Must come before the handles are closed, as Stop waits on the process handle.
  Stop();
  if (pi_.hThread != nullptr) CloseHandle(pi_.hThread);
  if (pi_.hProcess != nullptr) CloseHandle(pi_.hProcess);
}

// Can be called again: a process that was not started or has already ended returns at once, with
// no stop file written.
void Client::Stop() {
  if (pi_.hProcess == nullptr) return;
  if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) return;
  HANDLE f = CreateFileW(stopFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  // The client looks for the stop file every 100 ms: a bound on a hang.
  if (WaitForSingleObject(pi_.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
}

// A failed start gives false at once; a client that exits before its ready event still costs the
// full minute.
bool Client::Ready() { return pi_.hProcess != nullptr && WaitFor([this] { return HasEvent("ready"); }, 60000); }

std::vector<Json> Client::Transcript() const {
  std::vector<Json> out;
  std::ifstream in(std::filesystem::path(transcript_), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Parsing without exceptions lets a line the client is still writing be dropped as malformed;
    // a later call reads it whole. A missing transcript gives an empty list.
    Json j = Json::parse(line, nullptr, false);
    if (!j.is_discarded()) out.push_back(std::move(j));
  }
  return out;
}

namespace {

// The match is a subset test: fields of the event that match does not name are ignored, and an
// empty match leaves only the event name to compare.
bool Matches(const Json& e, const std::string& event, const Json& match) {
  if (e.value("event", "") != event) return false;
  for (const auto& [k, v] : match.items())
    if (!e.contains(k) || e[k] != v) return false;
  return true;
}

}  // namespace

Json Client::FindEvent(const std::string& event, const Json& match) const {
  for (const auto& e : Transcript())
    if (Matches(e, event, match)) return e;
  return nullptr;
}

Json Client::NthEvent(const std::string& event, const Json& match, int n) const {
  for (const auto& e : Transcript())
    if (Matches(e, event, match) && n-- == 0) return e;
  return nullptr;
}

int Client::CountEvents(const std::string& event, const Json& match) const {
  int count = 0;
  for (const auto& e : Transcript()) count += Matches(e, event, match) ? 1 : 0;
  return count;
}

bool Client::HasEvent(const std::string& event, const Json& match) const {
  return !FindEvent(event, match).is_null();
}

HWND Client::Window(const std::wstring& title) const {
  struct Search {
    DWORD pid;
    const std::wstring* title;
    HWND found;
  } s{pi_.dwProcessId, &title, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (pid != s->pid || std::wstring(cls) != L"TXGuiFoundation") return TRUE;
        wchar_t text[256] = {};
        GetWindowTextW(h, text, 256);
        if (*s->title != text) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

namespace {

// Appends depth first, each element before its own children, so depth and order together keep the
// shape of the tree.
void ReadLevel(IAccessible* parent, int depth, std::vector<Element>& out) {
  long count = 0;
  if (FAILED(parent->get_accChildCount(&count)) || count <= 0) return;
  std::vector<VARIANT> kids(static_cast<size_t>(count));
  long got = 0;
  if (FAILED(AccessibleChildren(parent, 0, count, kids.data(), &got))) return;
  for (long i = 0; i < got; ++i) {
    VARIANT& v = kids[static_cast<size_t>(i)];
    IAccessible* obj = nullptr;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = CHILDID_SELF;
    if (v.vt == VT_DISPATCH && v.pdispVal != nullptr) {
      v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&obj));
    } else if (v.vt == VT_I4) {
      // A child given by number may still be an object of its own.
      IDispatch* d = nullptr;
      if (parent->get_accChild(v, &d) == S_OK && d != nullptr) {
        d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&obj));
        d->Release();
      }
      // A child without an object is asked about through its parent by number; one with an object
      // is asked about itself, as CHILDID_SELF.
      if (obj == nullptr) id.lVal = v.lVal;
    }
    IAccessible* target = obj != nullptr ? obj : parent;
    Element e;
    e.depth = depth;
    e.object = obj != nullptr;
    BSTR name = nullptr;
    // S_FALSE also counts as success in COM but means there is no name, so only S_OK sets hasName.
    e.hasName = target->get_accName(id, &name) == S_OK;
    if (name != nullptr) {
      e.name.assign(name, SysStringLen(name));
      SysFreeString(name);
    }
    VARIANT role;
    VariantInit(&role);
    if (SUCCEEDED(target->get_accRole(id, &role)) && role.vt == VT_I4) e.role = role.lVal;
    VariantClear(&role);
    long l = 0, t = 0, w = 0, h = 0;
    // accLocation gives a width and height, not a far corner: left 10 and width 30 make right 40.
    if (SUCCEEDED(target->accLocation(&l, &t, &w, &h, id))) e.screen = RECT{l, t, l + w, t + h};
    out.push_back(e);
    if (obj != nullptr) {
      ReadLevel(obj, depth + 1, out);
      obj->Release();
    }
    VariantClear(&v);
  }
}

}  // namespace

std::vector<Element> ReadTree(HWND window) {
  std::vector<Element> out;
  IAccessible* root = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&root))) ||
      root == nullptr)
    return out;
  // The root itself is not listed; its direct children have depth 1.
  ReadLevel(root, 1, out);
  root->Release();
  return out;
}

// Takes the first element of that name in tree order, and leaves out untouched when there is none.
bool FindElement(HWND window, const std::wstring& name, Element& out) {
  for (const auto& e : ReadTree(window)) {
    if (e.hasName && e.name == name) {
      out = e;
      return true;
    }
  }
  return false;
}

// Only queues the click and returns before the window has handled it, so callers have to wait for
// its effect.
void PostClick(HWND window, POINT pt) {
  LPARAM at = MAKELPARAM(pt.x, pt.y);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Gives the element's top left corner, measured from the window's outer corner; that is a client
// point when the window has no frame.
POINT ClientPointOf(HWND window, const Element& e) {
  RECT w{};
  GetWindowRect(window, &w);
  return POINT{e.screen.left - w.left, e.screen.top - w.top};
}

HWND FindOwnedDialog(const std::wstring& title, HWND owner) {
  HWND found = nullptr;
  HWND h = nullptr;
  while ((h = FindWindowExW(nullptr, h, L"#32770", title.c_str())) != nullptr) {
    // For a popup window GetParent returns its owner. The search goes on after a hit, so the last
    // match wins.
    if (GetParent(h) == owner) found = h;
  }
  return found;
}

std::wstring ControlText(HWND control) {
  wchar_t buf[1024] = {};
  SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf));
  return buf;
}

// nameBoxes and nameTexts run in parallel by index. The enumeration also reaches nested windows,
// so a combo box's inner edit gets an entry of its own; confirm keeps the first button that fits.
DialogParts ReadDialog(HWND dialog) {
  DialogParts parts;
  EnumChildWindows(
      dialog,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* p = reinterpret_cast<DialogParts*>(lp);
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        std::wstring c = cls;
        std::wstring text = ControlText(h);
        if (c == L"ComboBox" || c == L"Edit") {
          p->nameBoxes.push_back(h);
          p->nameTexts.push_back(text);
        } else if (c == L"Button" && p->confirm == nullptr &&
                   (text.find(L"保存") != std::wstring::npos || text.find(L"确定") != std::wstring::npos)) {
          p->confirm = h;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&parts));
  return parts;
}

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool CreateEmptyFile(const std::wstring& path) {
  // CREATE_ALWAYS empties a file that already exists.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  return true;
}

bool FolderExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A missing file gives -1, which keeps it apart from an empty one at 0. A high part of 1 and a low
// part of 5 make 4294967301.
long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

}  // namespace selftest
