#pragma once
// The client's live state: its windows and the accessible elements each one
// shows. Accessibility calls arrive on COM's worker threads while clicks,
// dialogs and transfers change the trees, so every read and change of the
// trees happens under Model::mutex.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Scenario.h"

namespace fakeqq {

inline constexpr wchar_t kSaveAs[] = L"另存为";
inline constexpr wchar_t kContinue[] = L"继续接收";
inline constexpr wchar_t kMsgView[] = L"MsgView";
inline constexpr wchar_t kCancel[] = L"取消";

struct ClientWindow;

struct Node {
  int role = 0;
  bool hasName = false;
  std::wstring name;
  bool object = false;
  std::wstring offer;   // for an action control: the offer it accepts
  RECT rect{};          // client coordinates
  bool inMsgView = false;
  bool removed = false;
  std::uint64_t cancels = 0;  // a "取消" button: the transfer a click on it cancels
  int order = 0;              // its place among the scenario's siblings
  int appearMs = 0;           // joins the tree this long after the start
  bool appearOnClick = false;  // joins the tree at the first click on its window
  bool leaveOnClick = false;   // leaves the tree at the first click on its window
  Node* parent = nullptr;
  ClientWindow* window = nullptr;
  std::vector<std::shared_ptr<Node>> children;

  // "另存为" or "继续接收" when this is an offer's push button or static text.
  std::wstring Action() const;
};

struct ClientWindow {
  int index = 0;
  WindowPlan plan;
  std::atomic<HWND> hwnd{nullptr};  // set by the window's own thread once it exists
  std::shared_ptr<Node> root;
  std::wstring input;                 // the chat input box; touched on the UI thread only
  std::atomic<int> modalsOpen{0};     // the client's dialogs and boxes of this window now open
  POINT buttonDown{-1, -1};
  bool minimised = false;             // as last reported by WM_SIZE; the UI thread only
};

class Model {
 public:
  static Model& Get();

  std::mutex mutex;
  Scenario scenario;
  std::vector<std::unique_ptr<ClientWindow>> windows;

  void Build(const Scenario& s);
  ClientWindow* ByHandle(HWND hwnd);

  // The action control or "取消" button whose rectangle holds the point, if
  // any (lock held).
  std::shared_ptr<Node> HitTestLocked(ClientWindow& w, POINT pt);
  // Offer controls still shown in the window, in tree order (lock held).
  std::vector<std::shared_ptr<Node>> PendingControlsLocked(ClientWindow& w);
  // Takes an element and its subtree out of the window (lock held). With the
  // relayout fault every element below it moves up by the height it took.
  void RemoveLocked(const std::shared_ptr<Node>& n);
  // Puts another element at an element's place in the tree and on the screen
  // (lock held); nothing else moves.
  void ReplaceLocked(const std::shared_ptr<Node>& old, const std::shared_ptr<Node>& with);
  // Takes every element named so out of the window, except inside "MsgView".
  void RemoveNamedLocked(ClientWindow& w, const std::wstring& name);
  int ElementCount();
  // Elements that join the tree later (appear_ms), taken out of it by Build
  // with their places kept; each is put back with AppearLocked.
  std::vector<std::shared_ptr<Node>> TakeLateElements() { return std::move(late_); }
  void AppearLocked(const std::shared_ptr<Node>& n);
  // The elements waiting for a click on this window, put into the tree now.
  std::vector<std::shared_ptr<Node>> AppearOnClickLocked(ClientWindow& w);
  // The elements that leave at the first click on the window, taken out (the
  // rows below close up under the relayout fault).
  std::vector<std::shared_ptr<Node>> LeaveOnClickLocked(ClientWindow& w);
  // Where the client remembers saving an offer, for a later "继续接收".
  std::wstring& SavedPathLocked(const std::wstring& offer) { return savedPaths_[offer]; }
  // How many save dialogs the offer has opened so far.
  int& SaveDialogsLocked(const std::wstring& offer) { return saveDialogs_[offer]; }
  // How many confirmed offer saves have failed on a full disk so far.
  int& DiskFullSavesLocked() { return diskFullSaves_; }
  // How many confirmed offer saves have failed with a late box so far.
  int& LateBoxSavesLocked() { return lateBoxSaves_; }

 private:
  Model() = default;
  std::map<std::wstring, std::wstring> savedPaths_;
  std::map<std::wstring, int> saveDialogs_;
  int diskFullSaves_ = 0;
  int lateBoxSaves_ = 0;
  std::vector<std::shared_ptr<Node>> late_;
  std::vector<std::shared_ptr<Node>> onClick_;
  std::vector<std::shared_ptr<Node>> leaveOnClick_;
};

// Screen position of an element (client origin + its rectangle). The client
// draws without a frame, so the client origin is the window's top-left corner.
RECT ScreenRect(const Node& n);

}  // namespace fakeqq
