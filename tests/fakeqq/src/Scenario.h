#pragma once
// What one run of the stand-in client shows: its windows, their accessible
// trees, the offers behind the controls, and the faults it should commit.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fakeqq {

struct NodePlan {
  int role = 0;
  bool hasName = false;  // a missing name is served as S_FALSE, not as ""
  std::wstring name;
  bool object = false;   // an accessible object of its own, else a simple child id
  std::wstring offer;    // for a "另存为"/"继续接收" control: the offer it accepts
  std::optional<std::array<int, 4>> rect;  // x, y, width, height in client coordinates
  int appearMs = 0;      // the element joins the tree this long after the start (0: from the start)
  bool appearOnClick = false;  // the element joins the tree at the first click on its window
  bool leaveOnClick = false;   // the element leaves the tree at the first click on its window
  std::vector<NodePlan> children;
};

struct WindowPlan {
  std::string kind = "chat";  // "chat" or "popup"
  std::wstring title;
  int width = 800;
  int height = 600;
  bool visible = true;
  bool minimised = false;  // shown minimised, as the user left it
  std::optional<std::array<int, 2>> pos;
  std::vector<NodePlan> tree;
  std::optional<int> msgHangFromMs;  // this window's own moment to stop answering
  int closeAfterTransferMs = -1;     // closed as by its user this long after each transfer it starts (-1: never)
};

struct OfferPlan {
  long long bytes = 1024;
  int durationMs = 1000;
  std::string result = "ok";  // "ok", "fail" or "stall"
  bool isFolder = false;
  std::vector<std::wstring> folderFiles;
  bool keep = false;          // the name stays listed after the transfer ends
  std::wstring resumePath;    // where a "继续接收" writes, unless saved earlier in this run
  std::wstring prefill;       // the save dialog shows this instead of the offered name
  int prefillDialogs = -1;    // only this offer's first so many dialogs show the prefill (-1: all)
  std::wstring finishOnFile;  // the transfer does not end before this file exists
  bool fillDuring = false;    // a folder: created at the start, its files written one by one over the duration
};

struct FaultPlan {
  int accDelayMs = 0;
  int accHangFromMs = -1;   // from this moment on, accessibility calls never return
  int exitAtMs = -1;        // the client process ends at this moment
  int dialogDelayMs = 0;    // the dialog opens this long after the click
  std::wstring prefill;     // the save dialog shows this instead of the offered name
  int decoyDialogAtMs = -1; // a "另存为" dialog owned by another window opens then
  bool i4ObjectChildren = false;  // enumerators give child objects by number only
  bool relayout = false;          // rows close up when elements are removed
  bool lockedInput = false;       // the system-wide key state is never seen
  bool cancelControl = false;     // "取消" takes an accepted control's place while it transfers
  int msgHangFromMs = -1;         // from this moment on, chat windows answer no messages
  std::wstring msgHangOnFile;     // once this file exists, chat windows answer no messages
  int inputDelayMs = 0;           // each typed character is answered this long after it came
  int restartAfterClicks = -1;    // the client ends on this offer click and starts again
  int restartDelayMs = 3000;      // how long the client is away before it starts again
  int diskFullSaves = 0;          // this many confirmed saves (offer or batch) fail on a full disk, with error boxes
  int lateBoxSaves = 0;           // this many confirmed offer saves fail, their error box shown only at the next dialog
  bool lateBoxAtConfirm = false;  // that box comes as the next dialog is confirmed, not as it opens
};

struct Scenario {
  std::wstring qq = L"12345678";
  std::vector<WindowPlan> windows;
  std::map<std::wstring, OfferPlan> offers;
  FaultPlan faults;

  const OfferPlan& Offer(const std::wstring& name) const;
};

// Throws std::runtime_error with a readable message on a malformed file.
Scenario LoadScenario(const std::wstring& path);
Scenario ParseScenario(const std::string& utf8Json);

}  // namespace fakeqq
