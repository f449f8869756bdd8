/*
 * Lists another process's windows by enumeration and picks among them by class, title or text.
 * ProcessTopWindows feeds the searches over top-level windows and Descendants those over controls;
 * both enumerate anew on each call, so a returned handle may already be gone when it is used.
 * Reading a control's text, clicking and synchronizing need the owner's thread to answer, so they
 * go through SendMessageTimeoutW with one shared time limit.
 */
#include "ProcessWindows.h"

#include "Win32TestSupport.h"

namespace quorvel::test {

namespace {

// Long enough for a busy program under Wine; SMTO_ABORTIFHUNG still gives up
// at once on an owner the system already takes for hung.
constexpr UINT kAnswerMs = 10000;
// The longest text asked for: texts on buttons and boxes are far shorter.
constexpr std::size_t kMaxTextChars = 1 << 16;

// Carries two values through the single LPARAM of EnumWindows. out may point at a local of the
// caller, because the enumeration is over before EnumWindows returns.
struct Collect {
  DWORD processId;
  std::vector<TopWindow>* out;
};

// The caption the system keeps for the window: read without a message, so a
// thread that owns a window but pumps no messages cannot slow the look down.
std::wstring Title(HWND window) {
  // Room for 511 characters and the terminator: a longer caption is cut, so a search for its full
  // title finds nothing.
  wchar_t title[512] = L"";
  const int length = ::InternalGetWindowText(window, title, 512);
  return std::wstring(title, length > 0 ? static_cast<std::size_t>(length) : 0);
}

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
  auto* collect = reinterpret_cast<Collect*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == collect->processId)
    collect->out->push_back({window, ClassOf(window), Title(window), ::IsWindowVisible(window) != FALSE});
  // FALSE would end the enumeration here and miss the windows further on.
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// EnumChildWindows also descends into the children of children, which is why Children filters by
// parent.
std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> all;
  ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
  return all;
}

bool SameClass(HWND window, const std::wstring& className) {
  return ::lstrcmpiW(ClassOf(window).c_str(), className.c_str()) == 0;
}

}  // namespace

std::vector<TopWindow> ProcessTopWindows(DWORD processId) {
  std::vector<TopWindow> windows;
  Collect collect{processId, &windows};
  ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&collect));
  return windows;
}

int CountProcessWindows(const wchar_t* className, DWORD processId) {
  int count = 0;
  // The class is compared with its case, unlike in SameClass, so className must be spelled as it
  // was registered.
  for (const auto& w : ProcessTopWindows(processId))
    if (w.className == className) ++count;
  return count;
}

HWND FindVisibleTopWindow(DWORD processId, const wchar_t* className, const wchar_t* title) {
  for (const auto& w : ProcessTopWindows(processId))
    if (w.visible && w.className == className && (!title || w.title == title)) return w.handle;
  return nullptr;
}

HWND DialogWithText(DWORD processId, const std::wstring& text) {
  for (const auto& w : ProcessTopWindows(processId)) {
    // The cheap checks come first: reading the texts sends messages and can wait on a slow owner.
    if (!w.visible || w.className != L"#32770") continue;
    for (const auto& shown : StaticTexts(w.handle))
      if (shown == text) return w.handle;
  }
  return nullptr;
}

std::string Describe(const std::vector<TopWindow>& windows) {
  std::string text;
  for (const auto& w : windows) {
    text += "  [" + Narrow(w.className) + "] \"" + Narrow(w.title) + "\"" + (w.visible ? " visible" : " hidden");
    if (w.visible && w.className == L"#32770")
      for (const auto& shown : StaticTexts(w.handle)) text += " \"" + Narrow(shown) + "\"";
    text += "\n";
  }
  return text.empty() ? "  (none)\n" : text;
}

std::wstring WindowText(HWND window) {
  // A fixed buffer, grown while the text fills it: asking for the length
  // first would cut a text that grows between the two questions.
  for (std::size_t size = 512; size <= kMaxTextChars; size *= 2) {
    std::wstring text(size, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, size, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                               kAnswerMs, &copied))
      return std::wstring();
    // copied leaves out the terminator, so a full buffer may mean a cut text. With size 512, 510
    // characters are accepted, but 511 give 512 < 512, which is false, and the text is read again
    // with 1024.
    if (copied + 1 < size) {
      text.resize(static_cast<std::size_t>(copied));
      return text;
    }
  }
  // A text that fills even the largest buffer comes back empty, just like one whose owner did not
  // answer.
  return std::wstring();
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  const int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::vector<std::wstring> StaticTexts(HWND dialog) {
  std::vector<std::wstring> texts;
  for (HWND child : Descendants(dialog)) {
    if (!SameClass(child, L"Static")) continue;
    std::wstring text = WindowText(child);
    // A control without text and one that did not answer in time are both left out.
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

std::wstring BoxText(HWND box) {
  std::wstring joined;
  for (const auto& text : StaticTexts(box)) {
    if (!joined.empty()) joined += L"\n";
    joined += text;
  }
  return joined;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> direct;
  for (HWND child : Descendants(parent))
    if (::GetParent(child) == parent) direct.push_back(child);
  return direct;
}

HWND FindDescendant(HWND parent, const std::wstring& className, const wchar_t* text) {
  for (HWND child : Descendants(parent))
    if (SameClass(child, className) && (!text || WindowText(child) == text)) return child;
  return nullptr;
}

bool Click(HWND button) {
  DWORD_PTR ignored = 0;
  // The answer comes after the button's click handling has returned, so a handler that keeps a
  // modal box open past the limit makes this false although the click arrived.
  return button && ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0;
}

bool PressDialogButton(HWND dialog, int id, const std::wstring& captionPart) {
  HWND button = ::GetDlgItem(dialog, id);
  // An empty captionPart is found at position 0 of any caption, so the id alone decides then.
  if (!button || WindowText(button).find(captionPart) == std::wstring::npos) return false;
  return Click(button);
}

bool Synchronize(HWND window) {
  DWORD_PTR ignored = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0;
}

}  // namespace quorvel::test
