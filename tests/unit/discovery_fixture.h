#pragma once
// A simulated QQ client for the discovery tests: a chat window of one client
// process with its QQ marker, compact accessible-tree builders, and fakes of
// the receive log and the save automation.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/discovery/OfferSearchThread.h"
#include "core/discovery/WindowScanner.h"
#include "core/records/OfferLedger.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"
#include "LoggedFailure.h"

namespace quorvel::testing {

using sim::SimAccNode;
using Node = std::shared_ptr<SimAccNode>;
using Nodes = std::vector<Node>;

inline Node Obj(std::int32_t role, std::optional<Text> name, Nodes children = {}) {
  return SimAccNode::Object(role, std::move(name), std::move(children));
}
inline Node Simple(std::int32_t role, std::optional<Text> name) { return SimAccNode::Simple(role, std::move(name)); }
inline Node Item(const Text& name, Nodes children = {}) { return Obj(win::ROLE_SYSTEM_LISTITEM, name, std::move(children)); }
inline Node Button(const Text& name) { return Simple(win::ROLE_SYSTEM_PUSHBUTTON, name); }
inline Node StaticText(const Text& name) { return Simple(win::ROLE_SYSTEM_STATICTEXT, name); }
inline Node Pane(std::optional<Text> name, Nodes children) { return Obj(20, std::move(name), std::move(children)); }
inline Node Link(const Text& name) { return Simple(win::ROLE_SYSTEM_LINK, name); }
inline Node At(Node n, std::int32_t left, std::int32_t top) {
  n->location = {left, top, left + 60, top + 20};
  return n;
}

// The log as the offer search sees it: rows kept in memory, every call noted.
class FakeOfferLog : public IOfferLog {
 public:
  struct Row {
    std::int32_t id;
    Text qq, nick, name, file;
    bool received = false;
  };
  bool open = true;
  int failOnInsert = 0;  // the n-th insert (1-based) raises
  std::vector<Row> rows;
  std::vector<std::string> calls;

  bool IsOpen() override { return open; }
  std::int32_t InsertOffer(const Text& qq, const Text& nick, const Text& name) override {
    std::lock_guard lock(mutex_);
    calls.push_back("InsertOffer");
    if (++inserts_ == failOnInsert) throw std::runtime_error("disk full");
    const std::int32_t id = rows.empty() ? 1 : rows.back().id + 1;
    rows.push_back({id, qq, nick, name, u""});
    return id;
  }
  std::vector<EarlierOffer> FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name,
                                                  int limit) override {
    std::lock_guard lock(mutex_);
    calls.push_back("FindUnfinishedTargets");
    std::vector<EarlierOffer> found;
    for (auto r = rows.rbegin(); r != rows.rend() && static_cast<int>(found.size()) < limit; ++r)
      if (!r->file.empty() && !r->received && r->qq == qq && r->nick == nick && r->name == name)
        found.push_back({r->id, r->file});
    return found;
  }
  // The moments InsertOfferAt was told, in order.
  std::vector<LocalTime> foundAt;
  std::int32_t InsertOfferAt(const Text& qq, const Text& nick, const Text& name, const LocalTime& at) override {
    {
      std::lock_guard lock(mutex_);
      foundAt.push_back(at);
    }
    return InsertOffer(qq, nick, name);
  }
  using Failure = test::LoggedFailure;
  std::vector<Failure> failures;
  void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) override {
    std::lock_guard lock(mutex_);
    calls.push_back("RecordFailure");
    failures.push_back({id, tries, givenUp, reason});
  }

 private:
  std::mutex mutex_;
  int inserts_ = 0;
};

// The save automation: records each batch; its thread "ends" as finish says.
class FakeSaveStarter : public ISaveStarter {
 public:
  // Given the batch's done; the default ends the save at once.
  std::function<void(std::function<void()>)> finish = [](std::function<void()> done) { done(); };

  void StartSave(std::vector<Offer> batch, std::function<void()> done) override {
    std::vector<std::shared_ptr<OfferTicket>> tickets;
    for (const auto& offer : batch)
      if (offer.ticket) tickets.push_back(offer.ticket);
    {
      std::lock_guard lock(mutex_);
      batches_.push_back(std::move(batch));
    }
    // As a save thread that tried nothing: its offers wait for the next scan.
    finish([tickets = std::move(tickets), done = std::move(done)] {
      for (const auto& t : tickets) t->BatchEnded();
      done();
    });
  }
  std::vector<std::vector<Offer>> Batches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<Offer>> batches_;
};

inline constexpr std::uint32_t kClientPid = 4242;
inline const Text kClientPath = u"C:\\Program Files\\Tencent\\QQ\\Bin\\QQ.exe";

// One running client: its marker window (QQ 123456) and chat windows.
struct ClientDesk {
  sim::SimPlatform sim;
  std::shared_ptr<FakeOfferLog> log = std::make_shared<FakeOfferLog>();
  std::shared_ptr<FakeSaveStarter> saver = std::make_shared<FakeSaveStarter>();
  std::shared_ptr<SharedState> shared = std::make_shared<SharedState>();
  std::shared_ptr<WaitingSearches> waiting = std::make_shared<WaitingSearches>();
  std::shared_ptr<OfferSearchServices> services;

  explicit ClientDesk(Platform* platform = nullptr) { SetUp(platform); }
  // A desk whose clock starts at start, its tick count at startTick.
  ClientDesk(LocalTime start, std::uint32_t startTick) : sim(start, startTick) { SetUp(nullptr); }

  void SetUp(Platform* platform) {
    services = std::make_shared<OfferSearchServices>(OfferSearchServices{
        platform ? *platform : sim.AsPlatform(), shared, log, saver, std::make_shared<RoleTextCache>(), waiting});
    sim.processes.AddProcess(kClientPid, {kClientPath, false});
    sim.files.AddFile(kClientPath);
    const HWnd marker = AddWindow(u"TXGuiFoundation", u"qqexchangewnd_shortcut_prefix_123456", {0, 0, 1, 1});
    sim.desktop.SetVisible(marker, false);
    sim.desktop.SetForeground(marker);
    shared->runConfiguration.PublishRun(u"D:\\收件\\<QQ>\\", u"<文件名>", {});
  }

  HWnd AddWindow(const Text& cls, const Text& title, Rect rect, std::uint32_t pid = kClientPid) {
    sim::SimWindowSpec spec;
    spec.className = cls;
    spec.title = title;
    spec.rect = rect;
    spec.processId = pid;
    return sim.desktop.CreateWindow(spec);
  }
  HWnd AddChat(const Text& title, Node tree, Rect rect = {100, 50, 800, 650}) {
    const HWnd chat = AddWindow(u"TXGuiFoundation", title, rect);
    sim.accessibility.SetTree(chat, std::move(tree));
    return chat;
  }
  // The offers of every batch handed over so far, in order.
  std::vector<Offer> Offers() {
    std::vector<Offer> all;
    for (const auto& b : saver->Batches()) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
  // Starts a search for the window and runs it to its end on this thread.
  void Search(HWnd chat) {
    OfferSearchThread::Create(services, chat);
    sim.threads.RunAll();
  }
};

// The desk plus the program's main window, whose queued kAppNotify goes to
// the scanner as the form's handler would pass it on.
struct ScanDesk : ClientDesk {
  HWnd main = 0;
  std::unique_ptr<WindowScanner> scanner;
  std::vector<HWnd> announced;
  std::vector<std::uint32_t> intervals;

  ScanDesk() {
    sim::SimWindowSpec spec;
    spec.className = u"TQuorvelForm";
    spec.processId = 100;
    spec.queued = true;
    main = sim.desktop.CreateWindow(spec);
    scanner = std::make_unique<WindowScanner>(services, main);
    sim.desktop.SetHandler(main, [this](const sim::SimMessage& m) -> std::intptr_t {
      if (m.msg == kAppNotify) {
        announced.push_back(static_cast<HWnd>(m.lParam));
        scanner->HandleAppNotify(AppNotifyMessage::From(m.msg, m.wParam, m.lParam));
      }
      return 0;
    });
  }
  ClientScan Tick(const Text& interval = u"6") {
    const ClientScan scan = scanner->ScanTick(interval, [this](std::uint32_t ms) { intervals.push_back(ms); });
    sim.desktop.PumpMessages();
    return scan;
  }
};

inline std::string Utf8(const Text& t) { return TextToUtf8(t); }

}  // namespace quorvel::testing
