// Self-test of the stand-in QQ client: drives QQ.exe from another process the
// way Quorvel does (accessibility across processes, posted clicks, the
// client's dialogs, typed replies) and checks what the client shows and does.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Driver.h"
#include "Text.h"

using namespace selftest;

namespace {

// Running total of failed checks. wmain compares it before and after a test body to print that
// test's verdict, and a nonzero total at the end becomes exit code 1.
int g_failures = 0;
// Label printed with a failed check. Tests change it as they move from step to step, so a failure
// names the step; it keeps its last value until the next assignment.
std::string g_test;

// Counts and prints a failure but lets the test go on. The do/while(0) makes it one statement, so
// it can stand as the body of an unbraced if. The flush puts the line out at once, so it isn't
// lost if the run later hangs or dies.
#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      ++g_failures;                                                                 \
      std::printf("  FAILED %s:%d [%s] %s\n", __FILE__, __LINE__, g_test.c_str(), #cond); \
      std::fflush(stdout);                                                          \
    }                                                                               \
  } while (0)

// Fatal in a test: the rest of it would only repeat the failure.
#define REQUIRE(cond)  \
  do {                 \
    if (!(cond)) {     \
      CHECK(cond);     \
      return;          \
    }                  \
  } while (0)

// Set once, in wmain, before the first scenario is built. MainScenario writes paths below it into
// the JSON, so building a scenario earlier would give the client paths without a folder.
std::wstring g_out;  // where the tests let the client save

// Joins without touching the disk. The name may hold subfolders ("photos\\1.jpg") or end in a
// backslash ("batch\\"), which is kept as it is.
std::wstring Out(const std::wstring& name) { return g_out + L"\\" + name; }

// "b1.txt" … "b6.txt", the offers of the batch window.
std::string BatchName(int i) {
  std::string name(1, 'b');
  name += std::to_string(i);
  name += ".txt";
  return name;
}

// The offers of the shared client, used again by TestFullDiskBatch. r.doc carries the path it
// resumes to, which is how TestContinue knows where the file will appear without any dialog.
Json Offers() {
  Json offers = {
      {"a.txt", {{"bytes", 2048}, {"duration_ms", 1500}}},
      {"r.doc", {{"bytes", 100}, {"duration_ms", 300}, {"resume_path", Narrow(Out(L"r.doc"))}}},
      {"photos", {{"folder", {"1.jpg", "2.jpg"}}, {"bytes", 10}, {"duration_ms", 300}}},
      {"p.txt", {{"bytes", 10}, {"duration_ms", 300}}}};
  // Each batch file gets its own size, b1.txt 10 bytes up to b6.txt 60, so a size check also
  // notices files that were swapped.
  for (int i = 1; i <= 6; ++i) offers[BatchName(i)] = {{"bytes", 10 * i}, {"duration_ms", 300}};
  return offers;
}

// One offer row: an object whose two simple children are the file name and the control. ReadTree
// therefore yields three elements for it, the name at depth 1 and again at depth 2, then the
// control. Checks that count a name rely on this: one row of "a.txt" counts as 2.
Json Item(const std::string& name, const std::string& control) {
  return {{"role", 34}, {"name", name}, {"object", true},
          {"children", {{{"role", 41}, {"name", name}}, {{"role", 43}, {"name", control}}}}};
}

// The scenario of the client that wmain shares among its first group of tests. Nearly every test
// has a window to itself, so what one changes doesn't disturb the next; "张三" serves two, the save
// dialog through a.txt and the resume through r.doc.
std::string MainScenario() {
  Json batch = Json::array();
  // The rows use the same names as the entries Offers() makes, which ties a clicked row to its
  // size and duration.
  for (int i = 1; i <= 6; ++i) batch.push_back(Item(BatchName(i), "另存为"));
  Json s = {
      {"qq", "12345678"},
      {"windows",
       {{{"title", "王五"},
         {"tree",
          {Item("a.txt", "另存为"),
           {{"role", 10}, {"name", "MsgView"}, {"children", {{{"role", 34}, {"name", "old.txt"}}}}},
           {{"role", 42}, {"name", "搜索：联系人"}},
           {{"role", 30}, {"name", "查看"}},
           {{"role", 43}},
           {{"role", 43}, {"name", "placed"}, {"rect", {300, 400, 80, 24}}}}}},
        {{"title", "张三"},
         {"tree",
          {Item("a.txt", "另存为"),
           {{"role", 10}, {"name", "MsgView"}, {"children", {{{"role", 34}, {"name", "a.txt"}}}}},
           Item("r.doc", "继续接收")}}},
        {{"title", "李四等3人会话"}, {"tree", batch}},
        {{"title", "赵六"}, {"tree", {Item("photos", "另存为")}}},
        {{"title", "钱七"}, {"size", {640, 560}}},
        {{"title", "隐藏"}, {"visible", false}},
        {{"kind", "popup"}, {"title", "弹窗"}, {"tree", {{{"role", 43}, {"name", "另存为"}, {"offer", "p.txt"}}}}}}},
      {"offers", Offers()}};
  // dump() throws on strings that are not valid UTF-8, so the Chinese narrow literals in these
  // scenarios must be compiled to UTF-8.
  return s.dump();
}

// The last case is a window the scenario doesn't list: its title ends in the scenario's "qq"
// number, and it must exist but stay hidden. A width of -1 means the size isn't checked. Windows
// without a "size" are expected at 800 by 600.
void TestWindows(Client& c) {
  struct Case {
    const wchar_t* title;
    int width, height;
    bool visible;
  } cases[] = {{L"王五", 800, 600, true}, {L"钱七", 640, 560, true}, {L"隐藏", 800, 600, false},
               {L"弹窗", 220, 135, true}, {L"qqexchangewnd_shortcut_prefix_12345678", -1, -1, false}};
  for (const auto& k : cases) {
    HWND h = c.Window(k.title);
    g_test = "windows: " + Narrow(k.title);
    CHECK(h != nullptr);
    // Goes on to the next title, so one missing window doesn't hide the state of the others.
    if (h == nullptr) continue;
    RECT r{};
    GetWindowRect(h, &r);
    if (k.width > 0) CHECK(r.right - r.left == k.width && r.bottom - r.top == k.height);
    CHECK((IsWindowVisible(h) != FALSE) == k.visible);
  }
}

// Reads the tree of "王五" in two ways: as a flat list through ReadTree, compared element by element
// with the wanted one, and then directly through the root's IEnumVARIANT, which shows the raw
// variant types that the flat list no longer has.
void TestTree(Client& c) {
  g_test = "tree read across processes";
  HWND w = c.Window(L"王五");
  REQUIRE(w != nullptr);
  auto tree = ReadTree(w);
  struct Want {
    int depth;
    const wchar_t* name;  // nullptr: the element has no name
    long role;
    bool object;
  } want[] = {{1, L"a.txt", 34, true},    {2, L"a.txt", 41, false},  {2, L"另存为", 43, false},
              {1, L"MsgView", 10, true},  {2, L"old.txt", 34, false}, {1, L"搜索：联系人", 42, false},
              {1, L"查看", 30, false},     {1, nullptr, 43, false},    {1, L"placed", 43, false}};
  // Six top-level children, plus two below the a.txt row and one below MsgView, make nine. The
  // sizes must agree before the loop, because it indexes want with the positions of tree.
  REQUIRE(tree.size() == std::size(want));
  RECT win{};
  GetWindowRect(w, &win);
  for (size_t i = 0; i < tree.size(); ++i) {
    const auto& e = tree[i];
    g_test = "tree element " + std::to_string(i) + " " + (want[i].name ? Narrow(want[i].name) : "(no name)");
    CHECK(e.depth == want[i].depth);
    CHECK(e.hasName == (want[i].name != nullptr));
    if (want[i].name != nullptr) CHECK(e.name == want[i].name);
    CHECK(e.role == want[i].role);
    CHECK(e.object == want[i].object);
    // Positions are in screen coordinates, so they are compared with the window's own screen
    // rectangle; the last two conditions rule out empty rectangles.
    CHECK(e.screen.left >= win.left && e.screen.top >= win.top && e.screen.right <= win.right &&
          e.screen.right > e.screen.left && e.screen.bottom > e.screen.top);
    // In tree order each element starts lower than the one before it, children included. The last
    // is left out because "placed" has a rectangle of its own and doesn't follow the layout.
    if (i > 0 && i + 1 < tree.size()) CHECK(e.screen.top > tree[i - 1].screen.top);
  }
  g_test = "tree: a placed element reports its own rectangle";
  const auto& placed = tree.back();
  // The scenario's "rect" is left, top, width, height counted from the window's corner: {300, 400,
  // 80, 24} in a window at (100, 50) must be reported at (400, 450).
  CHECK(placed.screen.left == win.left + 300 && placed.screen.top == win.top + 400 &&
        placed.screen.right - placed.screen.left == 80 && placed.screen.bottom - placed.screen.top == 24);

  g_test = "tree: simple children have no object, enumeration by IEnumVARIANT";
  IAccessible* root = nullptr;
  // The root is fetched here by hand and is owned by this function until the Release at its end.
  // Without it nothing below can run, hence REQUIRE.
  REQUIRE(SUCCEEDED(AccessibleObjectFromWindow(w, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                               reinterpret_cast<void**>(&root))));
  IEnumVARIANT* en = nullptr;
  CHECK(SUCCEEDED(root->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en))));
  if (en != nullptr) {
    CHECK(en->Reset() == S_OK);
    std::vector<VARTYPE> types;
    VARIANT v;
    VariantInit(&v);
    ULONG got = 0;
    // Next returns S_FALSE once fewer items are left than were asked for, which ends the loop. For
    // a child given by number, get_accChild must answer S_FALSE with no object, the sign that the
    // parent speaks for it.
    while (en->Next(1, &v, &got) == S_OK && got == 1) {
      types.push_back(v.vt);
      if (v.vt == VT_I4) {
        IDispatch* d = nullptr;
        CHECK(root->get_accChild(v, &d) == S_FALSE && d == nullptr);
      }
      // A VT_DISPATCH variant holds a reference to the child; without the clear, each turn would
      // leak one across the process boundary.
      VariantClear(&v);
    }
    // The a.txt row and MsgView come as objects, the four others as numbers. The extra parentheses
    // are needed: the preprocessor would take the commas inside the braces as separate macro
    // arguments.
    CHECK((types == std::vector<VARTYPE>{VT_DISPATCH, VT_DISPATCH, VT_I4, VT_I4, VT_I4, VT_I4}));
    IEnumVARIANT* clone = nullptr;
    // A clone starts where its source stands. After skipping two, its next item must be the third
    // child, and child numbers start at 1, so the value is 3.
    CHECK(en->Reset() == S_OK && en->Skip(2) == S_OK && en->Clone(&clone) == S_OK);
    if (clone != nullptr) {
      CHECK(clone->Next(1, &v, &got) == S_OK && v.vt == VT_I4 && v.lVal == 3);
      VariantClear(&v);
      clone->Release();
    }
    en->Release();
  }
  VARIANT noName;
  VariantInit(&noName);
  noName.vt = VT_I4;
  // Child 5 is the element the scenario gives a role but no name. The answer must be S_FALSE with
  // a null string, not S_OK with an empty one, which is what lets a reader tell "no name" from
  // "empty name".
  noName.lVal = 5;
  BSTR name = nullptr;
  CHECK(root->get_accName(noName, &name) == S_FALSE && name == nullptr);
  root->Release();
}

// Clicks "另存为", fills the system dialog from outside as Quorvel does, and
// follows the download until the file is complete.
void TestSaveDialog(Client& c) {
  // The flow is click, dialog, name, Enter, file, transcript. The first "另存为" in the window
  // belongs to a.txt, since the other row there shows "继续接收", so finding by name alone is enough.
  g_test = "save dialog";
  HWND w = c.Window(L"张三");
  REQUIRE(w != nullptr);
  Element button;
  REQUIRE(FindElement(w, L"另存为", button));
  PostClick(w, ClientPointOf(w, button));
  HWND dlg = nullptr;
  // The search assigns dlg inside the condition, so when the wait succeeds dlg is the dialog just
  // found. Asking for w as the owner keeps another window's dialog of the same title out.
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  DialogParts parts;
  // The system dialog fills its controls a moment after it appears.
  REQUIRE(WaitFor([&] {
    // parts is replaced on each poll, and the last reading is what the code below uses. Waiting
    // for the text "a.txt" as well as the button makes sure the prefill has arrived and can't
    // overwrite the name typed later.
    parts = ReadDialog(dlg);
    for (const auto& t : parts.nameTexts)
      if (t == L"a.txt") return parts.confirm != nullptr;
    return false;
  }));
  CHECK(ControlText(parts.confirm).find(L"保存") != std::wstring::npos);
  std::wstring target = Out(L"a.txt");
  // nameTexts[i] is the text of nameBoxes[i]. A combo box and the edit inside it can both show the
  // name, so every match is written. Windows copies the text of WM_SETTEXT into the other process,
  // so a pointer from here is valid.
  for (size_t i = 0; i < parts.nameBoxes.size(); ++i)
    if (parts.nameTexts[i] == L"a.txt")
      SendMessageW(parts.nameBoxes[i], WM_SETTEXT, 255, reinterpret_cast<LPARAM>(target.c_str()));
  // Posted, not sent: a sent message would hold this thread until the dialog had dealt with the
  // key.
  PostMessageW(parts.confirm, WM_KEYDOWN, VK_RETURN, 0);
  CHECK(WaitFor([&] { return !IsWindow(dlg); }));
  // While the transfer runs the data is in a.tmp, the target name with its extension replaced.
  // Either file is accepted, since the transfer may be over before a poll sees the temporary one.
  CHECK(WaitFor([&] { return FileExists(Out(L"a.tmp")) || FileExists(target); }));
  CHECK(WaitFor([&] { return FileSize(target) == 2048 && !FileExists(Out(L"a.tmp")); }));

  std::string p = Narrow(target);
  // Read without a wait, because the dialog has closed and the transfer has started by the time
  // the file is complete. The finish event below is polled, as it may reach the transcript a
  // little after the file reaches its full size.
  CHECK(c.HasEvent("dialog_closed", {{"kind", "save"}, {"result", "ok"}, {"path", p}}));
  CHECK(c.HasEvent("transfer_started", {{"offer", "a.txt"}, {"path", p}}));
  CHECK(WaitFor([&] { return c.HasEvent("transfer_finished", {{"offer", "a.txt"}, {"path", p}}); }));

  g_test = "save dialog: the offer leaves the tree, the message view keeps it";
  // The row of the offer is at depth 1 and the message view's entry at depth 2. Were the row still
  // there, outside would be 1 and inside 2; with the row gone only the message view's a.txt is
  // left.
  int outside = 0;
  int inside = 0;
  bool controlShown = false;
  for (const auto& e : ReadTree(w)) {
    if (e.name == L"a.txt") (e.depth == 1 ? outside : inside)++;
    if (e.name == L"另存为") controlShown = true;
  }
  CHECK(outside == 0 && inside == 1 && !controlShown);
}

// The offer has a "resume_path", so the click alone starts the transfer and the file appears
// there.
void TestContinue(Client& c) {
  g_test = "继续接收 resumes without a dialog";
  HWND w = c.Window(L"张三");
  REQUIRE(w != nullptr);
  Element button;
  REQUIRE(FindElement(w, L"继续接收", button));
  PostClick(w, ClientPointOf(w, button));
  CHECK(WaitFor([&] { return FileSize(Out(L"r.doc")) == 100; }));
  // Looked at only after the file is complete, when a dialog belonging to this click would already
  // have had time to show.
  CHECK(FindOwnedDialog(L"另存为", w) == nullptr);
  CHECK(c.HasEvent("transfer_started", {{"offer", "r.doc"}, {"resume", true}}));
}

void TestBatchFolder(Client& c) {
  g_test = "batch of six through the folder dialog";
  HWND w = c.Window(L"李四等3人会话");
  REQUIRE(w != nullptr);
  // No element is looked up here. The point is counted from the lower right corner of the default
  // 800 by 600 window, 140 to the left and 20 up, which gives (660, 580); another default size
  // would make the click miss.
  PostClick(w, POINT{800 - 140, 600 - 20});
  HWND dlg = nullptr;
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"浏览文件夹", w)) != nullptr; }));
  DialogParts parts;
  // The dialog window exists a moment before its controls do.
  REQUIRE(WaitFor([&] {
    parts = ReadDialog(dlg);
    // Unlike the save dialog, this one is recognised by having exactly one name box, so there is
    // no prefilled text to wait for.
    return parts.nameBoxes.size() == 1 && parts.confirm != nullptr;
  }));
  // The path is typed with its trailing backslash, and the folder is created before Enter is
  // pressed, so it already exists when the dialog is confirmed.
  std::wstring folder = Out(L"batch\\");
  CreateDirectoryW(Out(L"batch").c_str(), nullptr);
  SendMessageW(parts.nameBoxes[0], WM_SETTEXT, 255, reinterpret_cast<LPARAM>(folder.c_str()));
  PostMessageW(parts.confirm, WM_KEYDOWN, VK_RETURN, 0);
  CHECK(WaitFor([&] { return !IsWindow(dlg); }));
  for (int i = 1; i <= 6; ++i) {
    std::wstring f = Out(L"batch\\b" + std::to_wstring(i) + L".txt");
    g_test = "batch file " + Narrow(f);
    // b1.txt must reach 10 bytes, b2.txt 20, and so on to 60. The wait is per file, so the order
    // in which they finish doesn't matter.
    CHECK(WaitFor([&] { return FileSize(f) == 10 * i; }));
  }
}

// The folder dialog answers WM_CLOSE and a posted Enter like a standard dialog.
void TestFolderOffer(Client& c) {
  g_test = "folder offer: WM_CLOSE cancels";
  HWND w = c.Window(L"赵六");
  REQUIRE(w != nullptr);
  Element button;
  REQUIRE(FindElement(w, L"另存为", button));
  PostClick(w, ClientPointOf(w, button));
  HWND dlg = nullptr;
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"浏览文件夹", w)) != nullptr; }));
  PostMessageW(dlg, WM_CLOSE, 0, 0);
  CHECK(WaitFor([&] { return !IsWindow(dlg); }));
  CHECK(WaitFor([&] { return c.HasEvent("dialog_closed", {{"kind", "folder"}, {"offer", "photos"}, {"result", "cancel"}}); }));
  // A cancelled offer keeps its control. The find also refreshes button, which the second half
  // clicks.
  CHECK(FindElement(w, L"另存为", button));

  g_test = "folder offer: Enter confirms";
  // The dialog thread of the cancelled dialog ends just after the dialog
  // goes; a click before that is ignored, and says so in the transcript.
  const Json onTheOffer = {{"window", "赵六"}};
  // The count is taken before the click, so NthEvent returns the event of this very click: with
  // one click logged, clicks is 1 and the second event is awaited. If that event says "ignored",
  // the outer wait clicks again. Reading the newest event without the count could judge an earlier
  // click.
  REQUIRE(WaitFor([&] {
    const int clicks = c.CountEvents("click", onTheOffer);
    PostClick(w, ClientPointOf(w, button));
    Json click;
    return WaitFor([&] { return !(click = c.NthEvent("click", onTheOffer, clicks)).is_null(); }) &&
           !click.contains("ignored");
  }));
  HWND dlg2 = nullptr;
  REQUIRE(WaitFor([&] { return (dlg2 = FindOwnedDialog(L"浏览文件夹", w)) != nullptr; }));
  DialogParts parts;
  REQUIRE(WaitFor([&] {
    parts = ReadDialog(dlg2);
    return parts.nameBoxes.size() == 1 && parts.confirm != nullptr;
  }));
  // The parent folder is given, not the folder of the offer: the client makes "photos" below it,
  // which is why the files are expected at photos\1.jpg and photos\2.jpg. The offer's 10 bytes
  // apply to each file.
  SendMessageW(parts.nameBoxes[0], WM_SETTEXT, 255, reinterpret_cast<LPARAM>(g_out.c_str()));
  PostMessageW(parts.confirm, WM_KEYDOWN, VK_RETURN, 0);
  CHECK(WaitFor([&] { return FileSize(Out(L"photos\\1.jpg")) == 10 && FileSize(Out(L"photos\\2.jpg")) == 10; }));
  CHECK(c.HasEvent("transfer_finished", {{"offer", "photos"}, {"path", Narrow(Out(L"photos"))}}));
}

void TestPopupCancel(Client& c) {
  g_test = "popup: its save dialog closes on WM_CLOSE without a transfer";
  HWND w = c.Window(L"弹窗");
  REQUIRE(w != nullptr);
  Element button;
  REQUIRE(FindElement(w, L"另存为", button));
  PostClick(w, ClientPointOf(w, button));
  HWND dlg = nullptr;
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  PostMessageW(dlg, WM_CLOSE, 0, 0);
  CHECK(WaitFor([&] { return !IsWindow(dlg); }));
  CHECK(WaitFor([&] { return c.HasEvent("dialog_closed", {{"offer", "p.txt"}, {"result", "cancel"}}); }));
  // Checked after the cancel is in the transcript, so the client has already decided what to do
  // with the offer.
  CHECK(!c.HasEvent("transfer_started", {{"offer", "p.txt"}}));
}

// Typing into a chat's input box as the IME does.
void TypeInto(HWND w, const std::wstring& s) {
  // One message per UTF-16 unit, sent and not posted, so the client has handled each character
  // before the next comes and before any key that follows.
  for (wchar_t ch : s) SendMessageW(w, WM_IME_CHAR, ch, 0);
}

// The high bit is the state now. The low bit, which tells of presses since an earlier call, is
// masked out.
bool ModifierDown(BYTE modifier) { return (GetAsyncKeyState(modifier) & 0x8000) != 0; }

// A key sent to the window with a modifier held down system-wide. True when
// the client took it: a key it ignores is written to the transcript (a "key"
// event) before SendMessageW returns.
bool PressChord(Client& c, HWND w, BYTE modifier, UINT vk) {
  // The count isn't limited to this window: an ignored key with the same code anywhere in the
  // client would be taken for this one. The tests press chords in one window at a time.
  const Json ignored = {{"vk", vk}};
  const int ignoredBefore = c.CountEvents("key", ignored);
  const auto scan = static_cast<BYTE>(MapVirtualKeyW(modifier, MAPVK_VK_TO_VSC));
  // From here to the release below there must be no early return: the modifier is down for the
  // whole desktop and would stay so for the tests that follow. That is also why the results of the
  // two waits are not acted on.
  keybd_event(modifier, scan, 0, 0);
  // The press travels through the display driver: send the key only once
  // the system-wide state shows the modifier down, and press the next chord
  // only once it shows it up again.
  WaitFor([&] { return ModifierDown(modifier); });
  SendMessageW(w, WM_KEYDOWN, vk, 0);
  SendMessageW(w, WM_KEYUP, vk, 0);
  keybd_event(modifier, scan, KEYEVENTF_KEYUP, 0);
  WaitFor([&] { return !ModifierDown(modifier); });
  // Equal counts mean that no ignored key was logged between the two readings. Because the keys
  // were sent, the client's entry, if there is one, has already been written.
  return c.CountEvents("key", ignored) == ignoredBefore;
}

// Wine answers a key-state query from a copy of the state made within the
// last 50 ms when that copy shows the key up, so a client that has just read
// the modifier as up may not see it pressed yet. The chord is pressed again
// until the client takes it; an ignored press changes nothing in the client.
bool PressChordUntilTaken(Client& c, HWND w, BYTE modifier, UINT vk) {
  constexpr int kAttempts = 200;  // a bound on a client that never sees the key
  for (int attempt = 0; attempt < kAttempts; ++attempt)
    if (PressChord(c, w, modifier, vk)) return true;
  return false;
}

void TestTyping(Client& c) {
  g_test = "typed reply with Shift+Enter and Alt+S";
  HWND w = c.Window(L"钱七");
  REQUIRE(w != nullptr);
  TypeInto(w, L"接收文件完成:");
  CHECK(PressChordUntilTaken(c, w, VK_SHIFT, VK_RETURN));
  TypeInto(w, L"a.txt");
  CHECK(PressChordUntilTaken(c, w, VK_MENU, 'S'));
  // Needs no wait, since the chord was sent and its handling is over. Shift+Enter must have put CR
  // LF into the text and Alt+S must have sent it.
  Json sent = c.FindEvent("message_sent", {{"window", "钱七"}});
  CHECK(sent.is_object() && sent.value("text", "") == Narrow(L"接收文件完成:\r\na.txt"));

  g_test = "S without Alt and Enter without Shift send nothing";
  const Json enter = {{"window", "钱七"}, {"vk", VK_RETURN}};
  const Json s = {{"window", "钱七"}, {"vk", 'S'}};
  // Baselines are needed because the chords above may have been tried several times, and each
  // ignored attempt left a "key" event with the same code.
  const int entersBefore = c.CountEvents("key", enter);
  const int sBefore = c.CountEvents("key", s);
  // Something must stand in the box, so that a wrongly accepted key would have a message to send
  // and show up in the count below.
  TypeInto(w, L"x");
  SendMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(w, WM_KEYDOWN, 'S', 0);
  CHECK(c.CountEvents("key", enter) == entersBefore + 1);
  CHECK(c.CountEvents("key", s) == sBefore + 1);
  // Counted over the whole client and since its start, so still 1: the reply sent above and
  // nothing after it.
  CHECK(c.CountEvents("message_sent") == 1);
}

// Makes no accessibility calls of its own. The counts it expects come from the trees read by the
// tests before it, so it has to stay behind them in wmain's list.
void TestCallCounter(Client& c) {
  g_test = "served calls are counted";
  Json last;
  CHECK(WaitFor([&] {
    // Overwrites last on each match, so the newest "calls" event is judged. A poll that finds none
    // leaves last null, and the null check keeps the lookups from running.
    for (const auto& e : c.Transcript())
      if (e.value("event", "") == "calls") last = e;
    return !last.is_null() && last["counts"].value("get_accName", 0) > 0 &&
           last["counts"].value("Next", 0) > 0 && last["counts"].value("accLocation", 0) > 0;
  }));
  CHECK(!last.is_null() && last.value("elements", 0) > 0 && last.value("roots", 0) > 0);
}

// Each part has a client of its own, since faults hold for the whole client. The first combines
// three that act on dialogs; the others cover slow accessibility, accessibility that hangs, and an
// exit at a set time.
void TestFaults() {
  g_test = "faults: unrelated prefill, decoy dialog, late dialog";
  Json s = {{"windows", {{{"title", "张三"}, {"tree", {Item("a.txt", "另存为")}}}}},
            {"faults", {{"prefill", "QQ截图.png"}, {"decoy_dialog_at_ms", 0}, {"dialog_delay_ms", 700}}}};
  Client c(s.dump());
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  // This scenario gives no "qq" number, yet the marker window is expected with the same digits as
  // in the main one. It is needed here as the owner of the decoy.
  HWND marker = c.Window(L"qqexchangewnd_shortcut_prefix_12345678");
  REQUIRE(w != nullptr && marker != nullptr);
  HWND decoy = nullptr;
  CHECK(WaitFor([&] { return (decoy = FindOwnedDialog(L"另存为", marker)) != nullptr; }));
  Element button;
  REQUIRE(FindElement(w, L"另存为", button));
  PostClick(w, ClientPointOf(w, button));
  HWND dlg = nullptr;
  // Two dialogs titled "另存为" may be open now. The decoy belongs to the marker and this one to the
  // chat, so the owner is what tells them apart.
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  // The box must show the unrelated text although the offer is a.txt: a reader that waits for the
  // offer's name would never find it here.
  CHECK(WaitFor([&] {
    for (const auto& t : ReadDialog(dlg).nameTexts)
      if (t == L"QQ截图.png") return true;
    return false;
  }));
  Json click = c.FindEvent("click", {{"window", "张三"}});
  Json opened = c.FindEvent("dialog_opened", {{"purpose", "offer"}});
  // "t" is in milliseconds. With the click at 1200, the dialog may not be logged before 1900. The
  // purpose in the filter above picks the dialog opened for the offer.
  CHECK(!click.is_null() && !opened.is_null() &&
        opened.value("t", 0) - click.value("t", 0) >= 700);

  g_test = "faults: slow accessibility";
  {
    Client slow(Json({{"windows", {{{"title", "张三"}, {"tree", {Item("a.txt", "另存为")}}}}},
                      {"faults", {{"acc_delay_ms", 300}}}}).dump());
    REQUIRE(slow.Ready());
    HWND sw = slow.Window(L"张三");
    IAccessible* root = nullptr;
    REQUIRE(sw != nullptr && SUCCEEDED(AccessibleObjectFromWindow(sw, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                                    reinterpret_cast<void**>(&root))));
    long count = 0;
    // The clock starts after the root has been fetched, so the 300 ms are measured on the single
    // call below. The count is 1 because only the row is a direct child; its name and control
    // belong to the row.
    ULONGLONG before = GetTickCount64();
    CHECK(root->get_accChildCount(&count) == S_OK && count == 1);
    CHECK(GetTickCount64() - before >= 300);
    root->Release();
  }

  g_test = "faults: accessibility that never answers, windows that still do";
  {
    Client hung(Json({{"windows", {{{"title", "张三"}}}}, {"faults", {{"acc_hang_from_ms", 0}}}}).dump());
    REQUIRE(hung.Ready());
    HWND hw = hung.Window(L"张三");
    REQUIRE(hw != nullptr);
    // The caller is left hanging until the client ends; it gets a thread of its own.
    HANDLE caller = CreateThread(
        nullptr, 0,
        [](LPVOID arg) -> DWORD {
          CoInitializeEx(nullptr, COINIT_MULTITHREADED);
          IAccessible* root = nullptr;
          if (SUCCEEDED(AccessibleObjectFromWindow(static_cast<HWND>(arg), static_cast<DWORD>(OBJID_CLIENT),
                                                   IID_IAccessible, reinterpret_cast<void**>(&root)))) {
            long count = 0;
            root->get_accChildCount(&count);
            root->Release();
          }
          CoUninitialize();
          return 0;
        },
        hw, 0, nullptr);
    // Waits until the client itself reports that the call has come in. Only then does a thread
    // that is still running prove that the call hangs, and not that it hasn't been made yet.
    CHECK(WaitFor([&] {
      for (const auto& e : hung.Transcript())
        if (e.value("event", "") == "calls" && e["counts"].value("get_accChildCount", 0) > 0) return true;
      return false;
    }));
    // A zero timeout only asks whether the thread has ended.
    CHECK(WaitForSingleObject(caller, 0) == WAIT_TIMEOUT);
    // Receives the length of the title; "张三" is two UTF-16 units.
    DWORD_PTR len = 0;
    // The window answers; the limit is a bound on a hang.
    CHECK(SendMessageTimeoutW(hw, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 30000, &len) != 0 && len == 2);
    // The order matters: the end of the client is what releases the blocked call, so waiting for
    // the thread first would only run into the time limit.
    hung.Stop();
    CHECK(WaitForSingleObject(caller, 30000) == WAIT_OBJECT_0);
    CloseHandle(caller);
  }

  g_test = "faults: the client exits on time";
  // Ready() isn't asked for, as the client is meant to go after 300 ms. The process handle and the
  // transcript stay usable after the exit, which the two checks below depend on.
  Client gone(Json({{"windows", {{{"title", "张三"}}}}, {"faults", {{"exit_at_ms", 300}}}}).dump());
  CHECK(WaitForSingleObject(gone.Process(), 30000) == WAIT_OBJECT_0);
  CHECK(gone.HasEvent("exit", {{"reason", "exit_at_ms fault"}}));
}

// A fault test's own client, with one chat window "张三" showing tree.
std::string ChatScenario(const Json& tree, const Json& faults, const Json& offers = Json::object()) {
  return Json({{"windows", {{{"title", "张三"}, {"tree", tree}}}}, {"offers", offers}, {"faults", faults}}).dump();
}

// Returns null on failure; otherwise the caller owns the reference and must release it. For a
// window whose thread is hung it doesn't return until that window is gone, so such calls belong on
// a thread of their own.
IAccessible* RootOf(HWND w) {
  IAccessible* root = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&root))))
    return nullptr;
  return root;
}

// Children count from 1; CHILDID_SELF, which is 0, asks the object about itself. An integer
// variant owns nothing, so callers needn't clear it.
VARIANT ChildId(long n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// Leaves out untouched when the name isn't found, so a caller that polls keeps the last rectangle
// seen. With several elements of one name, it is the first in tree order that counts.
bool ScreenRectOf(HWND w, const std::wstring& name, RECT& out) {
  Element e;
  if (!FindElement(w, name, e)) return false;
  out = e.screen;
  return true;
}

// Child objects come by number only; get_accChild gives them, and their
// parent no longer answers for them.
void TestI4ObjectChildren() {
  g_test = "i4_object_children: every child by number, objects through get_accChild";
  Client c(ChatScenario({Item("a.txt", "另存为"), {{"role", 30}, {"name", "查看"}}}, {{"i4_object_children", true}}));
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  REQUIRE(w != nullptr);
  IAccessible* root = RootOf(w);
  REQUIRE(root != nullptr);
  VARIANT kids[2];
  long got = 0;
  // Both children come as numbers although the first is an object. The number alone no longer
  // shows which kind it is; only get_accChild does, with S_OK and an object for 1, and S_FALSE
  // with null for 2.
  CHECK(SUCCEEDED(AccessibleChildren(root, 0, 2, kids, &got)) && got == 2);
  CHECK(kids[0].vt == VT_I4 && kids[0].lVal == 1 && kids[1].vt == VT_I4 && kids[1].lVal == 2);
  IDispatch* d = nullptr;
  IAccessible* item = nullptr;
  CHECK(root->get_accChild(ChildId(1), &d) == S_OK && d != nullptr);
  if (d != nullptr) {
    d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&item));
    d->Release();
  }
  BSTR name = nullptr;
  // The object names itself through CHILDID_SELF, while the same question put to the parent with
  // number 1, below, must fail.
  CHECK(item != nullptr && item->get_accName(ChildId(CHILDID_SELF), &name) == S_OK && name != nullptr &&
        std::wstring(name) == L"a.txt");
  SysFreeString(name);
  // Cleared again so that the null check after the next call shows what that call left there, not
  // the freed pointer.
  name = nullptr;
  CHECK(root->get_accName(ChildId(1), &name) == E_INVALIDARG && name == nullptr);
  d = nullptr;
  CHECK(root->get_accChild(ChildId(2), &d) == S_FALSE && d == nullptr);
  CHECK(root->get_accName(ChildId(2), &name) == S_OK && name != nullptr && std::wstring(name) == L"查看");
  SysFreeString(name);
  if (item != nullptr) item->Release();
  root->Release();

  g_test = "i4_object_children: the control found by the rule is clicked as usual";
  Element button;
  // FindElement goes through ReadTree, which asks for each numbered child's object. Without that
  // step, the control inside the row wouldn't be found at all.
  REQUIRE(FindElement(w, L"另存为", button));
  PostClick(w, ClientPointOf(w, button));
  HWND dlg = nullptr;
  CHECK(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  if (dlg != nullptr) PostMessageW(dlg, WM_CLOSE, 0, 0);
}

// Rows close up as a list does: an accepted control, then a finished offer.
void TestRelayout() {
  g_test = "relayout: rows below an accepted control move up";
  std::wstring target = Out(L"relayout-a.txt");
  // The transfer runs until the rows it keeps have been looked at.
  const std::wstring finish = Out(L"relayout-a.finish");
  Client c(ChatScenario({Item("a.txt", "另存为"), Item("b.txt", "另存为"), {{"role", 41}, {"name", "tail"}}},
                        {{"relayout", true}},
                        {{"a.txt", {{"bytes", 10}, {"duration_ms", 0}, {"finish_on_file", Narrow(finish)}}}}));
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  REQUIRE(w != nullptr);
  auto tree = ReadTree(w);
  REQUIRE(tree.size() == 7);  // a.txt, a.txt, 另存为, b.txt, b.txt, 另存为, tail
  // Index 2 is a.txt's control and index 5 is b.txt's. All later positions are compared with this
  // first reading, so the tree must be read before the click.
  const RECT first = tree[2].screen;
  const RECT second = tree[5].screen;
  // The distance between neighbouring rows, 26 pixels. If the first row is at 0, a.txt's control
  // is at 52, b.txt's at 130 and the tail at 156.
  const LONG pitch = tree[3].screen.top - tree[2].screen.top;
  CHECK(pitch == 26);
  PostClick(w, ClientPointOf(w, tree[2]));
  HWND dlg = nullptr;
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  DialogParts parts;
  REQUIRE(WaitFor([&] {
    parts = ReadDialog(dlg);
    for (const auto& t : parts.nameTexts)
      if (t == L"a.txt") return parts.confirm != nullptr;
    return false;
  }));
  for (size_t i = 0; i < parts.nameBoxes.size(); ++i)
    if (parts.nameTexts[i] == L"a.txt")
      SendMessageW(parts.nameBoxes[i], WM_SETTEXT, 255, reinterpret_cast<LPARAM>(target.c_str()));
  PostMessageW(parts.confirm, WM_KEYDOWN, VK_RETURN, 0);
  REQUIRE(WaitFor([&] { return c.HasEvent("transfer_started", {{"offer", "a.txt"}}); }));
  RECT moved{};
  // With a.txt's control gone, the first "另存为" is b.txt's, one row higher: 130 becomes 104. As
  // long as the old control is still there, the search finds 52 and the poll goes on.
  CHECK(WaitFor([&] { return ScreenRectOf(w, L"另存为", moved) && moved.top == second.top - pitch; }));
  CHECK(moved.left == second.left && moved.bottom - moved.top == second.bottom - second.top);

  g_test = "relayout: a click at the old place hits what moved there";
  // Made from the rectangle read before the move. The tail went from 156 to 130 and now lies
  // there; it is no control, so the click must be logged with a null target and not with b.txt.
  const POINT old = ClientPointOf(w, tree[5]);
  PostClick(w, old);
  CHECK(WaitFor([&] { return c.HasEvent("click", {{"x", old.x}, {"y", old.y}, {"target", nullptr}}); }));

  g_test = "relayout: a finished offer's rows close up too";
  // Shows that the transfer was still running during the checks above. Creating the file on the
  // next line is what lets it finish.
  CHECK(!c.HasEvent("transfer_finished", {{"offer", "a.txt"}}));
  CHECK(CreateEmptyFile(finish));
  CHECK(WaitFor([&] { return c.HasEvent("transfer_finished", {{"offer", "a.txt"}}); }));
  // When the offer finishes, its remaining two rows go as well, so b.txt's control ends at 130 - 3
  // * 26 = 52, the place a.txt's had.
  CHECK(WaitFor([&] { return ScreenRectOf(w, L"另存为", moved) && moved.top == first.top; }));
  RECT tail{};
  // The tail is below everything removed, so it moves by the full three rows, 78 pixels.
  CHECK(ScreenRectOf(w, L"tail", tail) && tail.top == tree[6].screen.top - 3 * pitch);
  // The element is put together by hand from the rectangle last found in moved, so the click goes
  // to the control's new place.
  PostClick(w, ClientPointOf(w, Element{0, true, L"", 43, false, moved}));
  CHECK(WaitFor([&] { return c.HasEvent("click", {{"target", "另存为"}, {"offer", "b.txt"}}); }));
  if (WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; })) PostMessageW(dlg, WM_CLOSE, 0, 0);
}

// "取消" stands where the accepted control was while its transfer runs.
void TestCancelControl() {
  g_test = "cancel_control: 取消 takes the place of 继续接收";
  std::wstring target = Out(L"cancel.doc");
  // A transfer that never ends by itself: only the click on "取消" ends it.
  Client c(ChatScenario({Item("c.doc", "继续接收"), {{"role", 41}, {"name", "tail"}}}, {{"cancel_control", true}},
                        {{"c.doc", {{"bytes", 100}, {"result", "stall"}, {"resume_path", Narrow(target)}}}}));
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  REQUIRE(w != nullptr);
  Element control;
  // control keeps the rectangle of "继续接收"; the new "取消" must match it exactly, so a second click
  // at the same place would cancel the transfer.
  REQUIRE(FindElement(w, L"继续接收", control));
  PostClick(w, ClientPointOf(w, control));
  REQUIRE(WaitFor([&] { return c.HasEvent("transfer_started", {{"offer", "c.doc"}}); }));
  Element cancel;
  CHECK(WaitFor([&] { return FindElement(w, L"取消", cancel); }));
  CHECK(EqualRect(&cancel.screen, &control.screen) && cancel.role == 43);
  CHECK(!FindElement(w, L"继续接收", control));
  // The stalled transfer has its temporary file, cancel.tmp, beside the target cancel.doc. After
  // the cancel it must be gone and the target must not exist.
  CHECK(FileExists(Out(L"cancel.tmp")));

  g_test = "cancel_control: a click on 取消 cancels the transfer";
  PostClick(w, ClientPointOf(w, cancel));
  CHECK(WaitFor([&] { return c.HasEvent("transfer_failed", {{"offer", "c.doc"}, {"reason", "cancelled"}}); }));
  CHECK(c.HasEvent("click", {{"target", "取消"}, {"offer", "c.doc"}}));
  CHECK(WaitFor([&] { return !FileExists(Out(L"cancel.tmp")); }));
  CHECK(!FileExists(target));
  Element gone;
  CHECK(WaitFor([&] { return !FindElement(w, L"取消", gone) && !FindElement(w, L"c.doc", gone); }));
}

// A locked workstation: keys pressed with keybd_event never reach the client.
void TestLockedInput() {
  g_test = "locked_input: keybd_event modifiers are never seen";
  Client c(Json({{"windows", {{{"title", "钱七"}}}}, {"faults", {{"locked_input", true}}}}).dump());
  REQUIRE(c.Ready());
  HWND w = c.Window(L"钱七");
  REQUIRE(w != nullptr);
  TypeInto(w, L"a");
  // A single press, not PressChordUntilTaken: here the chord is expected to be ignored, and
  // repeating it would also spoil the count of ignored keys below.
  CHECK(!PressChord(c, w, VK_SHIFT, VK_RETURN));
  CHECK(!PressChord(c, w, VK_MENU, 'S'));
  // The low word is the repeat count, 1, and the scan code starts at bit 16. For scan code 0x1F
  // this gives 0x001F0001. Bit 29, the mark that Alt is down, stays clear, so the client must not
  // take this S as Alt+S.
  const LPARAM noAlt = 1 | (static_cast<LPARAM>(MapVirtualKeyW('S', MAPVK_VK_TO_VSC)) << 16);
  SendMessageW(w, WM_SYSKEYDOWN, 'S', noAlt);
  CHECK(c.HasEvent("key", {{"window", "钱七"}, {"vk", VK_RETURN}, {"locked_input", true}}));
  int ignoredS = 0;
  for (const auto& e : c.Transcript())
    ignoredS += e.value("event", "") == "key" && e.value("vk", 0) == 'S';
  // One from the chord with Alt and one from the system key without the Alt bit.
  CHECK(ignoredS == 2);
  CHECK(!c.HasEvent("message_sent"));

  g_test = "locked_input: typed CR LF and a system key with Alt in its context still work";
  TypeInto(w, L"\r\nb");
  // KF_ALTDOWN is 0x2000; shifted by 16 it sets bit 29 and turns 0x001F0001 into 0x201F0001. The
  // Alt state now travels in the message itself, so the locked keyboard doesn't matter.
  SendMessageW(w, WM_SYSKEYDOWN, 'S', noAlt | (static_cast<LPARAM>(KF_ALTDOWN) << 16));
  CHECK(WaitFor([&] { return c.HasEvent("message_sent", {{"window", "钱七"}}); }));
  Json sent = c.FindEvent("message_sent", {{"window", "钱七"}});
  // The "a" typed at the start is still in the box, as nothing has been sent since, so it leads
  // the text.
  CHECK(sent.is_object() && sent.value("text", "") == "a\r\nb");
}

// A thread blocked from outside: the hung windows' own thread, or a caller
// of theirs, is left waiting until the client ends.
HANDLE AskForRootOnAThread(HWND w) {
  // Fetching the root sends a message to the window, which is what blocks on a hung one. The
  // caller gets the thread handle and must close it after the client has ended, because nothing
  // else releases the thread.
  return CreateThread(
      nullptr, 0,
      [](LPVOID arg) -> DWORD {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (IAccessible* root = RootOf(static_cast<HWND>(arg))) root->Release();
        CoUninitialize();
        return 0;
      },
      w, 0, nullptr);
}

void TestMessageHang() {
  // Answers are awaited this long at most: a bound on a hang.
  constexpr UINT kAnswerBoundMs = 30000;
  g_test = "msg_hang_on_file: chat windows stop answering, objects handed out still do";
  {
    // The window's root is taken first; the file then makes the window hang.
    const std::wstring hang = Out(L"msg-hang");
    Client c(ChatScenario(Json::array({Item("a.txt", "另存为")}), {{"msg_hang_on_file", Narrow(hang)}}));
    REQUIRE(c.Ready());
    HWND w = c.Window(L"张三");
    HWND marker = c.Window(L"qqexchangewnd_shortcut_prefix_12345678");
    REQUIRE(w != nullptr && marker != nullptr);
    // Has to come before the hang, since the window must answer to hand out its root. Calls on the
    // root after that don't go through the window, as the checks below show.
    IAccessible* root = RootOf(w);
    REQUIRE(root != nullptr);
    CHECK(!c.HasEvent("window_hung"));
    REQUIRE(CreateEmptyFile(hang));
    CHECK(WaitFor([&] { return c.HasEvent("window_hung", {{"window", "张三"}}); }));
    DWORD_PTR result = 0;
    // A hung window is expected to use up the full second and return 0. The marker, which must
    // answer, gets the long limit instead, so a slow machine isn't mistaken for a hang.
    CHECK(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result) == 0);
    CHECK(SendMessageTimeoutW(marker, WM_NULL, 0, 0, SMTO_BLOCK, kAnswerBoundMs, &result) != 0);
    long count = 0;
    CHECK(root->get_accChildCount(&count) == S_OK && count == 1);
    BSTR name = nullptr;
    CHECK(root->get_accName(ChildId(CHILDID_SELF), &name) == S_OK && name != nullptr && std::wstring(name) == L"张三");
    SysFreeString(name);
    root->Release();
    HANDLE caller = AskForRootOnAThread(w);
    CHECK(WaitForSingleObject(caller, 2000) == WAIT_TIMEOUT);

    g_test = "msg_hang_on_file: the stop file still ends the client";
    c.Stop();
    // A zero wait: Stop() must not return before the process has ended.
    CHECK(WaitForSingleObject(c.Process(), 0) == WAIT_OBJECT_0);
    CHECK(c.HasEvent("exit", {{"reason", "stop file"}}));
    CHECK(WaitForSingleObject(caller, 30000) == WAIT_OBJECT_0);
    CloseHandle(caller);
  }

  g_test = "msg_hang_from_ms: the client-wide moment takes the chats, a window's own goes first";
  {
    // "李四" sets -1 and is spared although the client-wide value is 0, so a window's own value
    // wins. The popup sets nothing and must still answer, since the client-wide value takes chat
    // windows only.
    Client c(Json({{"windows",
                    {{{"title", "张三"}}, {{"title", "李四"}, {"msg_hang_from_ms", -1}}, {{"kind", "popup"}, {"title", "弹窗"}}}},
                   {"faults", {{"msg_hang_from_ms", 0}}}})
                 .dump());
    REQUIRE(c.Ready());
    HWND hung = c.Window(L"张三");
    REQUIRE(hung != nullptr);
    CHECK(WaitFor([&] { return c.HasEvent("window_hung", {{"window", "张三"}}); }));
    DWORD_PTR result = 0;
    CHECK(SendMessageTimeoutW(hung, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result) == 0);
    for (const wchar_t* answering : {L"李四", L"弹窗"}) {
      HWND other = c.Window(answering);
      CHECK(other != nullptr && SendMessageTimeoutW(other, WM_NULL, 0, 0, SMTO_BLOCK, kAnswerBoundMs, &result) != 0);
      // Checked after the window has answered, so both signs, the answer and the transcript, must
      // agree.
      CHECK(!c.HasEvent("window_hung", {{"window", Narrow(answering)}}));
    }
  }

  g_test = "msg_hang_from_ms: a window of its own hangs alone, and ending the process still ends it";
  Client c(Json({{"windows", {{{"title", "张三"}}, {{"kind", "popup"}, {"title", "弹窗"}, {"msg_hang_from_ms", 0}}}}}).dump());
  REQUIRE(c.Ready());
  HWND w = c.Window(L"弹窗");
  HWND chat = c.Window(L"张三");
  REQUIRE(w != nullptr && chat != nullptr);
  CHECK(WaitFor([&] { return c.HasEvent("window_hung", {{"window", "弹窗"}}); }));
  DWORD_PTR result = 0;
  CHECK(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result) == 0);
  CHECK(SendMessageTimeoutW(chat, WM_NULL, 0, 0, SMTO_BLOCK, kAnswerBoundMs, &result) != 0);
  CHECK(!c.HasEvent("window_hung", {{"window", "张三"}}));
  HANDLE caller = AskForRootOnAThread(w);
  CHECK(WaitForSingleObject(caller, 1000) == WAIT_TIMEOUT);
  // The process is ended from outside this time, with no stop file, so no "exit" event is
  // expected. The blocked caller must be released all the same.
  CHECK(TerminateProcess(c.Process(), 1) != FALSE);
  CHECK(WaitForSingleObject(c.Process(), 30000) == WAIT_OBJECT_0);
  CHECK(WaitForSingleObject(caller, 30000) == WAIT_OBJECT_0);
  CloseHandle(caller);
}

// One offer's own prefill, beside the client-wide one.
void TestOfferPrefill() {
  g_test = "offers{}.prefill: the offer's own text, others keep the client-wide one";
  // b.txt has no entry under "offers", so only the client-wide text can reach its dialog, while
  // a.txt's own text must win over it.
  Json s = {{"windows", {{{"title", "张三"}, {"tree", {Item("a.txt", "另存为")}}}, {{"title", "李四"}, {"tree", {Item("b.txt", "另存为")}}}}},
            {"offers", {{"a.txt", {{"prefill", "照片.png"}}}}},
            {"faults", {{"prefill", "QQ截图.png"}}}};
  Client c(s.dump());
  REQUIRE(c.Ready());
  struct Want {
    const wchar_t* window;
    const wchar_t* shown;
  };
  for (const Want& want : {Want{L"张三", L"照片.png"}, Want{L"李四", L"QQ截图.png"}}) {
    HWND w = c.Window(want.window);
    REQUIRE(w != nullptr);
    Element button;
    REQUIRE(FindElement(w, L"另存为", button));
    PostClick(w, ClientPointOf(w, button));
    HWND dlg = nullptr;
    REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
    CHECK(WaitFor([&] {
      // Polled with a fresh reading each time, because the controls get their text only after the
      // dialog has appeared.
      for (const auto& t : ReadDialog(dlg).nameTexts)
        if (t == want.shown) return true;
      return false;
    }));
    PostMessageW(dlg, WM_CLOSE, 0, 0);
  }
}

// Fills the dialog's name box (the one showing `shown`, or the only one) with
// target and presses Enter on its confirm button.
bool ConfirmDialog(HWND dlg, const std::wstring& shown, const std::wstring& target) {
  // False means the controls never came or the dialog didn't close. An empty shown is for the
  // folder dialog, which has a single box and no known text; a save dialog is given the text it is
  // prefilled with.
  DialogParts parts;
  // The dialog window exists a moment before its controls do.
  if (!WaitFor([&] {
        parts = ReadDialog(dlg);
        if (parts.confirm == nullptr) return false;
        if (shown.empty()) return parts.nameBoxes.size() == 1;
        for (const auto& t : parts.nameTexts)
          if (t == shown) return true;
        return false;
      }))
    return false;
  for (size_t i = 0; i < parts.nameBoxes.size(); ++i)
    if (shown.empty() || parts.nameTexts[i] == shown)
      SendMessageW(parts.nameBoxes[i], WM_SETTEXT, 255, reinterpret_cast<LPARAM>(target.c_str()));
  PostMessageW(parts.confirm, WM_KEYDOWN, VK_RETURN, 0);
  // True only once the window is gone. The dialog's thread may live a moment longer, which is why
  // a following click goes through ClickTaken.
  return WaitFor([&] { return !IsWindow(dlg); });
}

// Clicks until the client takes the click: the thread of a dialog that just
// closed counts as the window's open dialog a moment longer.
bool ClickTaken(Client& c, HWND w, POINT pt) {
  // The title is fixed, so this works only for a client whose chat is called "张三", whatever window
  // w is; for another, the click's event would never be found.
  const Json onTheWindow = {{"window", "张三"}};
  return WaitFor([&] {
    const int clicks = c.CountEvents("click", onTheWindow);
    PostClick(w, pt);
    Json click;
    return WaitFor([&] { return !(click = c.NthEvent("click", onTheWindow, clicks)).is_null(); }) &&
           !click.contains("ignored");
  });
}

// A full offer row counts twice for its file name, as row and as text inside it, and once for its
// control.
int CountNamed(HWND w, const std::wstring& name) {
  int n = 0;
  for (const auto& e : ReadTree(w))
    if (e.name == name) ++n;
  return n;
}

void TestFullDiskBatch() {
  g_test = "disk_full_saves at a batch: every offer fails, one box each, in turn";
  Json batch = Json::array();
  for (int i = 1; i <= 6; ++i) batch.push_back(Item(BatchName(i), "另存为"));
  // The count of 1 covers one attempt, not one file: all six offers of the first batch fail, and
  // the second batch goes through.
  Client c(ChatScenario(batch, {{"disk_full_saves", 1}}, Offers()));
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  REQUIRE(w != nullptr);
  const std::wstring folder = Out(L"full-batch");
  CreateDirectoryW(folder.c_str(), nullptr);
  const POINT corner{800 - 140, 600 - 20};
  PostClick(w, corner);
  HWND dlg = nullptr;
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"浏览文件夹", w)) != nullptr; }));
  REQUIRE(ConfirmDialog(dlg, L"", folder + L"\\"));
  for (int i = 1; i <= 6; ++i) {
    const std::string name = BatchName(i);
    CHECK(WaitFor([&] { return c.HasEvent("transfer_failed", {{"offer", name}, {"reason", "disk full"}}); }));
    HWND box = nullptr;
    // Both conditions are needed. Without the count, the box found could be the previous one; with
    // it, box i is the one now standing. The next appears only after this one is closed, so the
    // loop closes each and waits for the close to be logged.
    REQUIRE(WaitFor([&] { return c.CountEvents("message_box_shown") == i && (box = FindOwnedDialog(L"QQ", w)) != nullptr; }));
    CHECK(c.HasEvent("message_box_shown", {{"offer", name}, {"text", "磁盘空间不足，文件“" + name + "”接收失败。"}}));
    PostMessageW(box, WM_CLOSE, 0, 0);
    REQUIRE(WaitFor([&] { return c.CountEvents("message_box_closed") == i; }));
  }
  // Must be checked before the second attempt, which does start transfers. All six controls are
  // still there, so the batch can be taken again.
  CHECK(!c.HasEvent("transfer_started"));
  CHECK(!FileExists(folder + L"\\b1.txt") && !FileExists(folder + L"\\b1.tmp"));
  CHECK(CountNamed(w, L"另存为") == 6);

  g_test = "disk_full_saves at a batch: taken again once the count is used up, every offer saved";
  REQUIRE(ClickTaken(c, w, corner));
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"浏览文件夹", w)) != nullptr; }));
  REQUIRE(ConfirmDialog(dlg, L"", folder + L"\\"));
  for (int i = 1; i <= 6; ++i) {
    const std::wstring f = folder + L"\\b" + std::to_wstring(i) + L".txt";
    CHECK(WaitFor([&] { return FileSize(f) == 10 * i; }));
  }
  // Still the six of the first attempt: the second brought no box.
  CHECK(c.CountEvents("message_box_shown") == 6);
}

// A client whose first save fails with a late box: a.txt, then b.txt.
std::string LateBoxScenario(const char* at) {
  // The argument sets when the held-back box appears: "opened" when the next dialog opens,
  // "confirmed" when it is confirmed. a.txt needs no entry under "offers", as its save is the one
  // that fails.
  return ChatScenario({Item("a.txt", "另存为"), Item("b.txt", "另存为")}, {{"late_box_saves", 1}, {"late_box_at", at}},
                      {{"b.txt", {{"bytes", 10}, {"duration_ms", 300}}}});
}

// Clicks a.txt's "另存为" in the late-box client's chat w and confirms its
// dialog into path: the save the client fails at once. False when a step
// did not come (counted as a failure).
bool FailFirstSave(Client& c, HWND w, const std::wstring& path) {
  Element button;
  HWND dlg = nullptr;
  // Each step runs only if ok still holds, so a missing window or control doesn't lead to a wait
  // for a dialog that can't come. w may be null; it is checked here for the callers.
  bool ok = w != nullptr && FindElement(w, L"另存为", button);
  if (ok) PostClick(w, ClientPointOf(w, button));
  ok = ok && WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }) &&
       ConfirmDialog(dlg, L"a.txt", path) &&
       WaitFor([&] { return c.HasEvent("transfer_failed", {{"offer", "a.txt"}, {"reason", "cannot write"}}); });
  CHECK(ok);
  return ok;
}

void TestLateBox() {
  g_test = "late_box_saves: the save fails at once, its box is held back";
  Client c(LateBoxScenario("opened"));
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  const std::wstring a = Out(L"late-a.txt");
  REQUIRE(FailFirstSave(c, w, a));
  Element button;
  HWND dlg = nullptr;
  CHECK(!FileExists(a) && !FileExists(Out(L"late-a.tmp")));
  CHECK(!c.HasEvent("transfer_started"));
  CHECK(!c.HasEvent("message_box_shown"));
  CHECK(FindOwnedDialog(L"QQ", w) == nullptr);
  // One control is left, b.txt's. a.txt has lost its own but still counts twice, as row and as
  // text, until its box is closed. This is also why the next find of "另存为" gives b.txt's.
  CHECK(CountNamed(w, L"另存为") == 1 && CountNamed(w, L"a.txt") == 2);

  g_test = "late_box_saves: the box about a.txt comes as b.txt's dialog opens";
  REQUIRE(FindElement(w, L"另存为", button));
  REQUIRE(ClickTaken(c, w, ClientPointOf(w, button)));
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  HWND box = nullptr;
  // The box has the same owner as the save dialog now open; the title "QQ" tells the two apart.
  REQUIRE(WaitFor([&] { return (box = FindOwnedDialog(L"QQ", w)) != nullptr; }));
  CHECK(c.HasEvent("message_box_shown", {{"offer", "a.txt"}, {"text", "无法写入文件“a.txt”，接收失败。"}}));
  const Json opened = c.FindEvent("dialog_opened", {{"offer", "b.txt"}});
  const Json shown = c.FindEvent("message_box_shown");
  // Equal times are allowed, since both events may fall in the same millisecond.
  CHECK(!opened.is_null() && !shown.is_null() && opened.value("t", 0) <= shown.value("t", 0));

  g_test = "late_box_saves: b.txt is saved while the box stands; a.txt leaves with the box";
  const std::wstring b = Out(L"late-b.txt");
  REQUIRE(ConfirmDialog(dlg, L"b.txt", b));
  CHECK(WaitFor([&] { return FileSize(b) == 10; }));
  // The box doesn't block b.txt's save, and as long as it stands a.txt's row stays.
  CHECK(IsWindow(box) && CountNamed(w, L"a.txt") == 2);
  PostMessageW(box, WM_CLOSE, 0, 0);
  CHECK(WaitFor([&] { return c.HasEvent("message_box_closed", {{"offer", "a.txt"}}); }));
  CHECK(WaitFor([&] { return CountNamed(w, L"a.txt") == 0; }));
  CHECK(c.CountEvents("message_box_shown") == 1);
}

void TestLateBoxAtConfirm() {
  g_test = "late_box_at confirmed: no box while b.txt's dialog is open, the box once it is confirmed";
  Client c(LateBoxScenario("confirmed"));
  REQUIRE(c.Ready());
  HWND w = c.Window(L"张三");
  REQUIRE(FailFirstSave(c, w, Out(L"late2-a.txt")));
  Element button;
  HWND dlg = nullptr;
  REQUIRE(FindElement(w, L"另存为", button));
  REQUIRE(ClickTaken(c, w, ClientPointOf(w, button)));
  REQUIRE(WaitFor([&] { return (dlg = FindOwnedDialog(L"另存为", w)) != nullptr; }));
  DialogParts parts;
  // Waits until the dialog has its controls, so the check for no box looks at a dialog that is
  // fully up and not at one still being built.
  REQUIRE(WaitFor([&] {
    parts = ReadDialog(dlg);
    return parts.confirm != nullptr;
  }));
  CHECK(!c.HasEvent("message_box_shown") && FindOwnedDialog(L"QQ", w) == nullptr);
  const std::wstring b = Out(L"late2-b.txt");
  REQUIRE(ConfirmDialog(dlg, L"b.txt", b));
  HWND box = nullptr;
  REQUIRE(WaitFor([&] { return (box = FindOwnedDialog(L"QQ", w)) != nullptr; }));
  // Filtered by result "ok", so the confirmation of b.txt is what the box must not precede.
  const Json closed = c.FindEvent("dialog_closed", {{"offer", "b.txt"}, {"result", "ok"}});
  const Json shown = c.FindEvent("message_box_shown", {{"offer", "a.txt"}});
  CHECK(!closed.is_null() && !shown.is_null() && closed.value("t", 0) <= shown.value("t", 0));
  CHECK(WaitFor([&] { return FileSize(b) == 10; }));
  PostMessageW(box, WM_CLOSE, 0, 0);
  CHECK(WaitFor([&] { return CountNamed(w, L"a.txt") == 0; }));
}

}  // namespace

int wmain() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The temp path already ends in a backslash. Process id and tick count together give each run a
  // folder of its own, so files of an earlier run can't satisfy a check. This must stay ahead of
  // MainScenario, which uses the folder.
  g_out = std::wstring(temp) + L"fakeqq-out-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(GetTickCount64());
  CreateDirectoryW(g_out.c_str(), nullptr);

  {
    // Lives only in this block, so the shared client is gone before the fault tests start theirs.
    Client c(MainScenario());
    g_test = "client starts";
    if (c.Ready()) {
      // These tests run in this order on one client and see what earlier ones left in its windows
      // and transcript. The call counter depends on the tree reads before it, and the typing test
      // on no message having been sent yet.
      std::vector<std::pair<const char*, std::function<void(Client&)>>> tests = {
          {"windows", TestWindows},        {"tree", TestTree},
          {"save dialog", TestSaveDialog}, {"continue", TestContinue},
          {"batch folder", TestBatchFolder}, {"folder offer", TestFolderOffer},
          {"popup cancel", TestPopupCancel}, {"typing", TestTyping},
          {"call counter", TestCallCounter}};
      for (auto& [name, body] : tests) {
        int before = g_failures;
        body(c);
        std::printf("%s %s\n", g_failures == before ? "[  OK  ]" : "[FAILED]", name);
        std::fflush(stdout);
      }
    } else {
      // A client that never gets ready counts as one failure, so the run can't pass with its first
      // group skipped.
      CHECK(false);
    }
  }
  // These take no client: each starts its own with the faults it needs, so they don't depend on
  // one another's order.
  std::vector<std::pair<const char*, std::function<void()>>> faults = {
      {"faults", TestFaults},
      {"i4 object children", TestI4ObjectChildren},
      {"relayout", TestRelayout},
      {"cancel control", TestCancelControl},
      {"locked input", TestLockedInput},
      {"message hang", TestMessageHang},
      {"offer prefill", TestOfferPrefill},
      {"full disk at a batch", TestFullDiskBatch},
      {"late box", TestLateBox},
      {"late box at confirm", TestLateBoxAtConfirm}};
  for (auto& [name, body] : faults) {
    int before = g_failures;
    body();
    std::printf("%s %s\n", g_failures == before ? "[  OK  ]" : "[FAILED]", name);
    std::fflush(stdout);
  }
  std::printf("%d failure(s)\n", g_failures);
  CoUninitialize();
  return g_failures == 0 ? 0 : 1;
}
