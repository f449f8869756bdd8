#pragma once
// What the self-test needs to play Quorvel's part against QQ.exe from outside:
// starting the client, reading its transcript, its windows, its accessible
// tree across processes, and its dialogs.
#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace selftest {

using Json = nlohmann::json;

// Polls the condition every 50 ms until it holds or the limit has passed; the
// limit is a bound on a hang, never a wait of its own.
bool WaitFor(const std::function<bool()>& condition, DWORD limitMs = 20000);

class Client {
 public:
  // Writes the scenario into a fresh folder of its own and starts QQ.exe on it.
  explicit Client(const std::string& scenarioJson);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Ready();  // the transcript reports the windows are up
  std::vector<Json> Transcript() const;
  // The first transcript event of that name whose fields contain all of `match`.
  bool HasEvent(const std::string& event, const Json& match = Json::object()) const;
  Json FindEvent(const std::string& event, const Json& match = Json::object()) const;
  int CountEvents(const std::string& event, const Json& match = Json::object()) const;
  // The event after the first n such events; null while there is none.
  Json NthEvent(const std::string& event, const Json& match, int n) const;
  HWND Window(const std::wstring& title) const;  // a top-level window of this client
  DWORD Pid() const { return pi_.dwProcessId; }
  HANDLE Process() const { return pi_.hProcess; }
  const std::wstring& Folder() const { return folder_; }
  void Stop();

 private:
  std::wstring folder_;
  std::wstring transcript_;
  std::wstring stopFile_;
  PROCESS_INFORMATION pi_{};
};

struct Element {
  int depth = 0;
  bool hasName = false;
  std::wstring name;
  long role = 0;
  bool object = false;
  RECT screen{};
};

// The whole tree below the window's client object, read as oleacc's
// AccessibleChildren sees it, in tree order; a child given by number is asked
// for its own object with get_accChild.
std::vector<Element> ReadTree(HWND window);
// The first element with that name in tree order.
bool FindElement(HWND window, const std::wstring& name, Element& out);

// Posts a left button down and up at a client point, as Quorvel clicks.
void PostClick(HWND window, POINT pt);
POINT ClientPointOf(HWND window, const Element& e);

// A "#32770" top-level window with that title whose GetParent is owner.
HWND FindOwnedDialog(const std::wstring& title, HWND owner);

struct DialogParts {
  std::vector<HWND> nameBoxes;  // "ComboBox" and "Edit" children
  std::vector<std::wstring> nameTexts;
  HWND confirm = nullptr;       // "Button" whose caption holds "保存" or "确定"
};
DialogParts ReadDialog(HWND dialog);
std::wstring ControlText(HWND control);

bool FileExists(const std::wstring& path);
// An empty file the client waits for (a finish_on_file, a msg_hang_on_file).
bool CreateEmptyFile(const std::wstring& path);
long long FileSize(const std::wstring& path);
bool FolderExists(const std::wstring& path);

std::string Narrow(const std::wstring& w);

}  // namespace selftest
