#pragma once
// A scripted QQ client on the simulated desktop for the save-stage tests: a
// chat window that opens a "#32770" dialog some time after a click at an
// offer's point, dialogs whose confirm button takes the posted Enter, and the
// receive log and watcher hooks as the save stage sees them.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/saving/SaveAutomationThread.h"
#include "core/watching/SaveServices.h"
#include "core/watching/TargetLog.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/ClientErrorBox.h"
#include "platform/WinConst.h"
#include "LoggedFailure.h"

namespace quorvel::test {

class FakeTargetLog : public ITargetLog {
 public:
  struct Target {
    std::int32_t id;
    Text path;
    Text file;
    bool operator==(const Target&) const = default;
  };
  void SetTarget(std::int32_t id, const Text& path, const Text& file) override {
    std::lock_guard lock(mutex_);
    if (failSetTarget) throw std::runtime_error("statement failed");
    targets_.push_back({id, path, file});
  }
  void MarkReceived(std::int32_t id) override {
    std::lock_guard lock(mutex_);
    received_.push_back(id);
  }
  void MarkReceivedAt(std::int32_t id, const LocalTime& receivedAt) override {
    MarkReceived(id);
    std::lock_guard lock(mutex_);
    receivedAt_.push_back(receivedAt);
  }
  // The moments MarkReceivedAt was told, in order.
  std::vector<LocalTime> ReceivedAt() {
    std::lock_guard lock(mutex_);
    return receivedAt_;
  }
  using Failure = test::LoggedFailure;
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) override {
    std::lock_guard lock(mutex_);
    failures_.push_back({id, tries, givenUp, reason});
  }
  std::vector<Failure> Failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }
  void AddNote(std::int32_t id, const Text& note) override {
    std::lock_guard lock(mutex_);
    notes_.emplace_back(id, note);
  }
  std::vector<std::pair<std::int32_t, Text>> Notes() {
    std::lock_guard lock(mutex_);
    return notes_;
  }
  std::vector<Target> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  // What each row holds now: the last target written into it, rows whose
  // target was taken out again left out.
  std::map<std::int32_t, Target> RowTargets() {
    std::lock_guard lock(mutex_);
    std::map<std::int32_t, Target> rows;
    for (const auto& t : targets_) {
      if (t.file.empty())
        rows.erase(t.id);
      else
        rows[t.id] = t;
    }
    return rows;
  }
  std::vector<std::int32_t> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool failSetTarget = false;

 private:
  std::mutex mutex_;
  std::vector<Target> targets_;
  std::vector<std::int32_t> received_;
  std::vector<LocalTime> receivedAt_;
  std::vector<Failure> failures_;
  std::vector<std::pair<std::int32_t, Text>> notes_;
};

// What a dialog of the client holds and does.
struct DialogPlan {
  Text title = qq::kSaveAsDialogTitle;
  std::vector<std::pair<Text, Text>> children;  // class and caption, in enumeration order
  std::vector<int> controlIds;                   // of the children, by position; 0 beyond
  std::uint64_t openAfterMs = 500;  // 0: opens within the click
  // How long after the Enter the client closes the dialog (0: within the
  // Enter); none: never.
  std::optional<std::uint64_t> closeAfterEnterMs = 50;
  // What the client does with the text of the first name box once confirmed.
  std::function<void(const Text& nameBoxText)> onConfirm;
};

inline DialogPlan SaveAsPlan(const Text& prefill) {
  DialogPlan plan;
  plan.children = {{u"Edit", prefill}, {u"Button", u"保存(&S)"}, {u"Button", u"取消"}};
  return plan;
}
inline DialogPlan BrowsePlan() {
  DialogPlan plan;
  plan.title = qq::kBrowseFolderDialogTitle;
  plan.children = {{u"Edit", u""}, {u"Button", u"确定"}, {u"Button", u"取消"}};
  return plan;
}

class FakeSaveClient {
 public:
  explicit FakeSaveClient(sim::SimPlatform& s) : s_(s) {}

  HWnd AddChat(const Text& title = u"张三", Rect rect = {100, 100, 900, 700}) {
    sim::SimWindowSpec spec;
    spec.className = qq::kWindowClass;
    spec.title = title;
    spec.rect = rect;
    spec.processId = 7;
    const HWnd chat = s_.desktop.CreateWindow(spec);
    s_.desktop.SetHandler(chat, [this, chat](const sim::SimMessage& m) -> std::intptr_t {
      if (m.msg == win::WM_LBUTTONUP) Clicked(chat, m.lParam);
      return 0;
    });
    return chat;
  }

  // The next click at this point of the chat opens the dialog.
  void OnClick(HWnd chat, Point at, DialogPlan plan) {
    std::lock_guard lock(mutex_);
    plans_[{chat, PackPoint(at.x, at.y)}].push_back(std::move(plan));
  }

  // Runs once, as the next click reaches the chat and before the client
  // looks at what lies under it: a chat that changes as the click arrives.
  void BeforeNextClick(HWnd chat, std::function<void()> change) {
    std::lock_guard lock(mutex_);
    beforeClick_[chat] = std::move(change);
  }

  HWnd OpenDialog(HWnd owner, const DialogPlan& plan) {
    sim::SimWindowSpec spec;
    spec.className = qq::kDialogClass;
    spec.title = plan.title;
    spec.owner = owner;
    spec.rect = {200, 200, 700, 600};
    spec.processId = 7;
    const HWnd dialog = s_.desktop.CreateWindow(spec);
    HWnd nameBox = 0;
    for (std::size_t i = 0; i < plan.children.size(); ++i) {
      const auto& [cls, caption] = plan.children[i];
      sim::SimWindowSpec child;
      child.className = cls;
      child.title = caption;
      child.parent = dialog;
      child.controlId = i < plan.controlIds.size() ? plan.controlIds[i] : 0;
      const HWnd h = s_.desktop.CreateWindow(child);
      if (nameBox == 0 && (cls == u"Edit" || cls == u"ComboBox")) nameBox = h;
      if (cls == u"Button")
        s_.desktop.SetHandler(h, [this, dialog, nameBox, plan](const sim::SimMessage& m) -> std::intptr_t {
          if (m.msg == win::WM_KEYDOWN && m.wParam == win::VK_RETURN) Confirmed(dialog, nameBox, plan);
          return 0;
        });
    }
    s_.desktop.SetHandler(dialog, [this, dialog](const sim::SimMessage& m) -> std::intptr_t {
      if (m.msg == win::WM_CLOSE) s_.clock.Schedule(0, [this, dialog] { s_.desktop.DestroyWindow(dialog); });
      return 0;
    });
    s_.desktop.SetForeground(dialog);
    std::lock_guard lock(mutex_);
    opened_.push_back(dialog);
    return dialog;
  }

  std::vector<HWnd> Opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<Text> Confirmed() {
    std::lock_guard lock(mutex_);
    return confirmed_;
  }
  int IgnoredClicks() {
    std::lock_guard lock(mutex_);
    return ignored_;
  }
  std::vector<std::intptr_t> ClicksAt(HWnd chat) {
    std::lock_guard lock(mutex_);
    std::vector<std::intptr_t> out;
    for (const auto& [window, point] : clicks_)
      if (window == chat) out.push_back(point);
    return out;
  }

 private:
  // A dialog or a message box of the chat stands.
  bool ModalOpen(HWnd chat) {
    const Text dialogClass = qq::kDialogClass;
    for (HWnd w = s_.desktop.FindWindowEx(0, 0, &dialogClass, nullptr); w != 0;
         w = s_.desktop.FindWindowEx(0, w, &dialogClass, nullptr))
      if (s_.desktop.GetParent(w) == chat) return true;
    return false;
  }

  void Clicked(HWnd chat, std::intptr_t point) {
    std::function<void()> change;
    {
      std::lock_guard lock(mutex_);
      if (auto it = beforeClick_.find(chat); it != beforeClick_.end()) {
        change = std::move(it->second);
        beforeClick_.erase(it);
      }
    }
    if (change) change();
    // As the client does: a chat with a dialog or a box open takes no clicks.
    if (ModalOpen(chat)) {
      std::lock_guard lock(mutex_);
      ++ignored_;
      return;
    }
    DialogPlan plan;
    {
      std::lock_guard lock(mutex_);
      clicks_.emplace_back(chat, point);
      auto it = plans_.find({chat, point});
      if (it == plans_.end() || it->second.empty()) return;
      plan = std::move(it->second.front());
      it->second.pop_front();
    }
    if (plan.openAfterMs == 0)
      OpenDialog(chat, plan);
    else
      s_.clock.Schedule(plan.openAfterMs, [this, chat, plan] { OpenDialog(chat, plan); });
  }

  void Confirmed(HWnd dialog, HWnd nameBox, const DialogPlan& plan) {
    const Text target = s_.desktop.GetWindowText(nameBox, 1024);
    bool first;
    {
      std::lock_guard lock(mutex_);
      first = confirmedDialogs_.insert(dialog).second;
      if (first) confirmed_.push_back(target);
    }
    if (!first) return;  // the repeated Enter of later passes
    if (plan.onConfirm) plan.onConfirm(target);
    if (plan.closeAfterEnterMs == 0u)
      s_.desktop.DestroyWindow(dialog);
    else if (plan.closeAfterEnterMs)
      s_.clock.Schedule(*plan.closeAfterEnterMs, [this, dialog] { s_.desktop.DestroyWindow(dialog); });
  }

  sim::SimPlatform& s_;
  std::mutex mutex_;
  std::map<std::pair<HWnd, std::intptr_t>, std::deque<DialogPlan>> plans_;
  std::map<HWnd, std::function<void()>> beforeClick_;
  std::vector<std::pair<HWnd, std::intptr_t>> clicks_;
  std::vector<HWnd> opened_;
  std::set<HWnd> confirmedDialogs_;
  std::vector<Text> confirmed_;
  int ignored_ = 0;
};

// Services over the sim with a fake log, a client whose transfer list is a
// set of names, and a counted refresh.
struct SaveRig {
  explicit SaveRig(sim::SimPlatform& s) : s(s) {
    shared->runConfiguration.PublishRun(u"D:\\Files\\<日期>\\", u"<文件名>", ReplySettings{});
    services = std::make_shared<const SaveServices>(SaveServices{
        s.AsPlatform(), shared, log,
        [this](HWnd, const std::set<Text>& names) {
          std::lock_guard lock(mutex);
          ++searches;
          std::set<Text> listed;
          for (const auto& name : names)
            if (shown.count(name)) listed.insert(name);
          return listed;
        },
        [this] {
          std::lock_guard lock(mutex);
          ++refreshes;
        }});
  }
  void PublishReply(const ReplySettings& reply, const Text& saveFile = u"<文件名>") {
    shared->runConfiguration.PublishRun(u"D:\\Files\\<日期>\\", saveFile, reply);
  }
  void Show(const Text& name, bool on) {
    std::lock_guard lock(mutex);
    if (on)
      shown.insert(name);
    else
      shown.erase(name);
  }
  int Searches() {
    std::lock_guard lock(mutex);
    return searches;
  }
  // Transfers handed to the completion watcher and not decided yet.
  std::size_t Watched() const { return services->transfers->Count(); }
  int Refreshes() {
    std::lock_guard lock(mutex);
    return refreshes;
  }

  sim::SimPlatform& s;
  std::shared_ptr<SharedState> shared = std::make_shared<SharedState>();
  std::shared_ptr<FakeTargetLog> log = std::make_shared<FakeTargetLog>();
  std::shared_ptr<const SaveServices> services;
  std::mutex mutex;
  std::set<Text> shown;
  int searches = 0;
  int refreshes = 0;
};

inline Offer MakeOffer(HWnd chat, std::int32_t id, const Text& name, Point at,
                       const Text& action = qq::kActionSaveAs) {
  Offer f;
  f.chatWindow = chat;
  f.id = id;
  f.qq = u"10001";
  f.offeredName = name;
  f.action = action;
  f.controlPoint = at;
  f.nick = u"张三";
  f.targetFolder = u"D:\\Files\\<日期>\\";
  return f;
}

inline constexpr char16_t kFolder[] = u"D:\\Files\\2026-12-15\\";
inline constexpr char16_t kFolderPath[] = u"D:\\Files\\2026-12-15";
inline const Point kBatchPoint{800 - 140, 600 - 20};  // the chat is 800 x 600

inline Point PointOf(int i) { return {20, 100 + 30 * i}; }

// One chat of the scripted client and the save stage over it.
struct SaveFixture {
  sim::SimPlatform s;
  FakeSaveClient client{s};
  SaveRig rig{s};
  HWnd chat = client.AddChat();
  int done = 0;

  // Hands the batch over as the offer search does and runs the save thread.
  void Save(std::vector<Offer> batch) {
    SaveThreadStarter starter(rig.services);
    starter.StartSave(std::move(batch), [this] { ++done; });
    ASSERT_EQ(s.threads.Pending(), 1);
    s.threads.RunNext();
  }
  // The client writes the confirmed file a second later.
  static std::function<void(const Text&)> WritesFile(sim::SimPlatform& s) {
    return [&s](const Text& target) { s.clock.Schedule(1000, [&s, target] { s.files.AddFile(target, "data"); }); };
  }
  std::vector<Text> TargetFiles() {
    std::vector<Text> out;
    for (const auto& t : rig.log->Targets()) out.push_back(t.file);
    return out;
  }
  std::vector<std::intptr_t> Clicks() { return client.ClicksAt(chat); }
  std::uint32_t PostedAt(HWnd window, std::uint32_t msg) {
    for (const auto& e : s.desktop.Events())
      if (e.kind == sim::SimEvent::Kind::Posted && e.message.window == window && e.message.msg == msg) return e.tick;
    return 0;
  }
};

}  // namespace quorvel::test
