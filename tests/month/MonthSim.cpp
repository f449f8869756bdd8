/*
 * Plays a month of file offers in a simulated chat client against the receiving pipeline, in
 * virtual time, and reports what does not add up. Month holds both sides: a world of windows,
 * dialogs, offers and faults that moves through events on the simulated clock, and a program side
 * that scans and is switched off and on. Run sets up files, windows and pipeline, plans each day
 * at its start, alternates scans with clock advances, and ends by comparing the log's rows with
 * what the world recorded. The offers, keyed by number, are the state that the events share.
 * RunMonth is the entry; PrivateMegabytes and ContainerTotal give the figures used to see growth.
 */
#include "tests/month/MonthSim.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"
#include "core/records/SharedRecords.h"
#include "log/ReceiveLog.h"
#include "platform/PathCase.h"
#include "platform/QQClient.h"
#include "platform/TextUtil.h"
#include "platform/WinConst.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/ClientErrorBox.h"

namespace quorvel::month {
namespace {

constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kHour = 60 * kMinute;
constexpr std::uint64_t kDay = 24 * kHour;
// The scan while anything is shown, watched or waits; none while nothing is:
// virtual time then jumps to the next event.
constexpr std::uint64_t kScanMs = 20 * kSecond;
// The same 20 as in kScanMs, as text for ScanTick; change the two together.
constexpr char16_t kScanSetting[] = u"20";
// Run writes it into Setting.ini and LogHold opens the log with it, so both sides must use this
// one constant.
constexpr char kPassword[] = "month-in-the-sim";
constexpr std::uint32_t kOwnPid = 100;
const Text kClientPath = u"C:\\Program Files\\Tencent\\QQ\\Bin\\QQ.exe";
const Text kStorage = u"D:\\Files";
const Rect kChatRect{100, 100, 900, 700};
const Point kBatchPoint{800 - 140, 600 - 20};  // where the save-all control of a chat is

// Position of row i relative to the chat window: row 0 is at (20, 100), row 2 at (20, 160).
// Relayout adds the window's corner to it, while Clicked accepts a click only at exactly this
// point, not anywhere in the control.
Point PointOf(int i) { return {20, 100 + 30 * i}; }

std::string Utf8(const Text& t) { return TextToUtf8(t); }

Text Two(int n) { return (n < 10 ? u"0" : u"") + IntToText(n); }
Text DateFolder(const LocalTime& t) {
  return IntToText(t.year) + u"-" + Two(t.month) + u"-" + Two(t.day);
}

// How an offer goes once a dialog confirms it. File and Folder arrive after 2 seconds,
// StallThenComplete after 20 minutes, and StallUntilCancelled is withdrawn 75 minutes into its
// transfer. FailFirst shows an error for the first confirmation and transfers on the second.
// AlwaysFail shows one for every confirmation until it is withdrawn four hours after it appeared.
// Cancelled is withdrawn between 10 seconds and about 20 minutes after it appeared, unless it has
// arrived by then.
enum class Fate { File, Folder, StallThenComplete, StallUntilCancelled, FailFirst, AlwaysFail, Cancelled };

const char* FateName(Fate f) {
  switch (f) {
    case Fate::File: return "file";
    case Fate::Folder: return "folder";
    case Fate::StallThenComplete: return "stall-then-complete";
    case Fate::StallUntilCancelled: return "stall-until-cancelled";
    case Fate::FailFirst: return "fail-first";
    case Fate::AlwaysFail: return "always-fail";
    case Fate::Cancelled: return "cancelled";
  }
  return "";
}

// What the world knows of one offer, kept apart from the program's log so that Collect can compare
// the two. At most one of shown and transferring is true, and once arrived or cancelled is set
// both stay false.
struct SimOffer {
  int number = 0;
  int chat = 0;
  Text name;
  Fate fate = Fate::File;
  std::uint64_t appearAt = 0;
  std::uint64_t cancelAt = 0;  // 0: the sender never cancels
  bool shown = false;       // the chat lists it with its control
  bool transferring = false;  // accepted: listed without the control
  bool arrived = false;
  bool cancelled = false;
  bool appeared = false;
  int confirms = 0;
  int generation = 0;  // a transfer stopped by a cancel writes nothing
  Text target;       // the last confirmed
  Text targetDay;    // the date folder of the moment it was confirmed
  std::string tag;   // the content the client writes
  int startReplies = 0;
  int outcomeReplies = 0;
  // Elapsed time of the arrival or the cancel, 0 while the offer is open. Typed still credits
  // replies to the offer for an hour after it.
  std::uint64_t endedAt = 0;
};

struct Chat {
  Text nick;
  int window = 0;  // index into windows
  std::vector<int> offers;  // numbers, in the order the chat lists them
};

// The entry outlives the window: the handle is 0 while it is closed, and the index in windows_
// stays valid across client restarts, so events keep the index and not the handle.
struct ChatWindow {
  HWnd handle = 0;
  std::vector<int> chats;  // a merged window holds more than one
  int active = 0;          // index into chats: the tab shown
  Text buffer;             // the reply being typed
};

// Another program's hold on the log for as long as it lives.
class LogHold {
 public:
  explicit LogHold(const std::filesystem::path& file) {
    sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // The key has to be set before the first statement that touches the file, or SQLite cannot
    // read the encrypted pages. The length leaves out the terminating zero of the array.
    sqlite3_key(db_, kPassword, static_cast<int>(sizeof kPassword - 1));
    // In this mode the connection keeps its locks once it has them, and BEGIN EXCLUSIVE takes them
    // at once rather than at the first write. Closing the connection rolls the transaction back
    // and lets go of the file.
    sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  }
  ~LogHold() { sqlite3_close(db_); }
  // A copy would close the same connection a second time.
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

// One run of the simulation. Events capture this and an offer number or window index, so the
// object must stay where it is while the clock can still fire them.
class Month {
 public:
  // The clock starts at midnight, so elapsed time day * kDay is the start of that day on the local
  // clock as well, except while ScheduleDay has moved the local clock.
  explicit Month(const MonthOptions& o)
      : o_(o),
        rng_(o.seed),
        // The tick count wraps on the third day.
        s_(LocalTime{2026, 12, 1, 0, 0, 0, 0, 2},
           static_cast<std::uint32_t>(0x1'0000'0000ull - 3 * kDay)) {}

  MonthResult Run();

 private:
  // The world.
  void StartClient();
  void StopClient();
  HWnd OpenWindow(int w);
  void CloseWindow(int w);
  void Relayout(int w);
  Chat& ChatOf(const SimOffer& f) { return chats_[static_cast<std::size_t>(f.chat)]; }
  std::vector<int> ShownIn(int w);
  void Clicked(int w, std::intptr_t lParam);
  void Typed(int w, const sim::SimMessage& m);
  HWnd OpenDialog(int w, bool folder, const Text& prefill, std::function<void(const Text&)> confirmed);
  void Confirmed(int number, const Text& typed);
  void ConfirmedAll(int w, const Text& folder);
  void StartTransfer(SimOffer& f, const Text& target, bool folder);
  void Complete(int number, int generation);
  void Cancel(int number);
  void Write(const Text& path, const std::string& content);
  void ShowErrorBox(int w, const Text& said);
  void Appear(int number);
  void ScheduleDay(int day);
  void ScheduleOffers(int day);

  // The clock takes delays while the plan uses elapsed times. A moment already past gives 0, so it
  // fires at once; the plain difference would wrap to a huge unsigned delay.
  std::uint64_t Until(std::uint64_t elapsed) {
    const std::uint64_t now = s_.clock.ElapsedMs();
    return elapsed > now ? elapsed - now : 0;
  }

  // The program.
  void SwitchOn();
  void Scan();
  void QuietCheck(int day);
  bool Busy();
  void Collect(MonthResult& r);

  MonthOptions o_;
  // Every random choice draws from this one engine, so the seed fixes the month. An added, removed
  // or reordered draw changes everything planned after it.
  std::mt19937_64 rng_;
  sim::SimPlatform s_;
  std::shared_ptr<SharedState> shared_ = std::make_shared<SharedState>();
  // Declared after s_ and shared_, which it is opened with, so it is destroyed before them.
  ReceivePipeline pipeline_;
  HWnd main_ = 0;
  bool receiving_ = false;
  // Keeps its value while the client is down, so that the next start gets a process id not used
  // before.
  std::uint32_t clientPid_ = 0;
  // Hidden window of the running client; 0 means the client is down.
  HWnd marker_ = 0;
  std::vector<Chat> chats_;
  std::vector<ChatWindow> windows_;
  std::vector<HWnd> everyWindow_;  // every handle a chat ever had
  std::map<int, SimOffer> offers_;
  std::map<HWnd, int> windowOf_;
  std::unique_ptr<LogHold> hold_;
  // Counts writes that landed on a path already taken, which is how a file lost under another one
  // shows.
  int replaced_ = 0;
  std::vector<QuietHour> quiet_;
  std::vector<std::string> leftOver_;
  std::vector<std::string> misdirected_;  // replies a contact got about none of their offers
  int nextNumber_ = 1;
};

// Gives 0 to n - 1, and 0 without a draw when n is 0. The plain remainder gives the same plan with
// each standard library, which std::uniform_int_distribution does not promise.
std::uint64_t Pick(std::mt19937_64& rng, std::uint64_t n) { return n == 0 ? 0 : rng() % n; }

// The first start gets process id 5000, the next 5001 and so on. The process is added before its
// windows, which carry its id, and windows_ must be filled before the call because each entry is
// opened here.
void Month::StartClient() {
  clientPid_ = clientPid_ == 0 ? 5000 : clientPid_ + 1;
  s_.processes.AddProcess(clientPid_, {kClientPath, false});
  sim::SimWindowSpec spec;
  spec.className = qq::kWindowClass;
  spec.title = u"qqexchangewnd_shortcut_prefix_123456";
  spec.rect = {0, 0, 1, 1};
  spec.processId = clientPid_;
  spec.visible = false;
  marker_ = s_.desktop.CreateWindow(spec);
  for (std::size_t w = 0; w < windows_.size(); ++w) OpenWindow(static_cast<int>(w));
}

void Month::StopClient() {
  for (std::size_t w = 0; w < windows_.size(); ++w) CloseWindow(static_cast<int>(w));
  if (marker_) s_.desktop.DestroyWindow(marker_);
  marker_ = 0;
  s_.processes.RemoveProcess(clientPid_);
}

// Opens the window unless it is open already, so a second call changes nothing. The offers live in
// chats_, so a reopened window lists those still open, along with any that appeared while it was
// closed. The handler captures the index, as the entry gets a new handle with each opening.
HWnd Month::OpenWindow(int w) {
  ChatWindow& cw = windows_[static_cast<std::size_t>(w)];
  if (cw.handle) return cw.handle;
  sim::SimWindowSpec spec;
  spec.className = qq::kWindowClass;
  spec.title = chats_[static_cast<std::size_t>(cw.chats[static_cast<std::size_t>(cw.active)])].nick;
  spec.rect = kChatRect;
  spec.processId = clientPid_;
  cw.handle = s_.desktop.CreateWindow(spec);
  cw.buffer.clear();
  windowOf_[cw.handle] = w;
  everyWindow_.push_back(cw.handle);
  s_.desktop.SetHandler(cw.handle, [this, w](const sim::SimMessage& m) -> std::intptr_t {
    if (m.msg == win::WM_LBUTTONUP) Clicked(w, m.lParam);
    Typed(w, m);
    return 0;
  });
  Relayout(w);
  return cw.handle;
}

void Month::CloseWindow(int w) {
  ChatWindow& cw = windows_[static_cast<std::size_t>(w)];
  if (!cw.handle) return;
  if (std::getenv("MONTH_TRACE")) std::fprintf(stderr, "%llu close window %d\n", static_cast<unsigned long long>(s_.clock.ElapsedMs() / kSecond), w);
  s_.accessibility.RemoveTree(cw.handle);
  s_.desktop.DestroyWindow(cw.handle);
  // With the handle back at 0, Relayout, OpenDialog and ShowErrorBox do nothing for this window
  // until it is opened again.
  windowOf_.erase(cw.handle);
  cw.handle = 0;
}

// Lists the offers of the active tab that are open or in transfer. The index in the result is the
// row that PointOf turns into a position, so Relayout and Clicked both have to go through here.
// The order is that of planning, not of appearing, so a new offer can push others down a row.
std::vector<int> Month::ShownIn(int w) {
  const ChatWindow& cw = windows_[static_cast<std::size_t>(w)];
  std::vector<int> shown;
  for (int number : chats_[static_cast<std::size_t>(cw.chats[static_cast<std::size_t>(cw.active)])].offers) {
    const SimOffer& f = offers_.at(number);
    if (f.shown || f.transferring) shown.push_back(number);
  }
  return shown;
}

// The chat's list as the client serves it: each offer an item with its
// control, a transfer under way an item without one. A fresh tree each time,
// as the client rebuilds its list.
void Month::Relayout(int w) {
  ChatWindow& cw = windows_[static_cast<std::size_t>(w)];
  // Changes made while the window is closed live only in the offers' flags; OpenWindow calls this
  // again and lays them out then.
  if (!cw.handle) return;
  std::vector<std::shared_ptr<sim::SimAccNode>> items;
  const std::vector<int> shown = ShownIn(w);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const SimOffer& f = offers_.at(shown[i]);
    std::vector<std::shared_ptr<sim::SimAccNode>> controls;
    // An open offer gets the save control. A transfer gets a button 取消 (cancel) in the same place,
    // and Clicked ignores a click on that one.
    auto control = sim::SimAccNode::Simple(win::ROLE_SYSTEM_PUSHBUTTON, f.shown ? Text(qq::kActionSaveAs) : Text(u"取消"));
    const Point at = PointOf(static_cast<int>(i));
    // Control locations are screen coordinates, unlike the points of PointOf: row 0 lies at 100 +
    // 20 and 100 + 100, so from (120, 200) to (180, 220).
    control->location = {kChatRect.left + at.x, kChatRect.top + at.y, kChatRect.left + at.x + 60,
                         kChatRect.top + at.y + 20};
    controls.push_back(control);
    items.push_back(sim::SimAccNode::Object(win::ROLE_SYSTEM_LISTITEM, f.name, std::move(controls)));
  }
  s_.accessibility.SetTree(cw.handle, sim::SimAccNode::Object(20, Text(u"list"), std::move(items)));
}

// Walks all top-level windows of the dialog class; passing the last match back in continues the
// search behind it. For an owned window GetParent gives the owner, which is the chat that
// OpenDialog set.
bool ModalOpen(sim::SimPlatform& s, HWnd chat) {
  const Text dialogClass = qq::kDialogClass;
  for (HWnd w = s.desktop.FindWindowEx(0, 0, &dialogClass, nullptr); w != 0;
       w = s.desktop.FindWindowEx(0, w, &dialogClass, nullptr))
    if (s.desktop.GetParent(w) == chat) return true;
  return false;
}

// Turns a click into a dialog 400 ms later, so the program has to wait for it as with the real
// client. The save-all point opens a folder dialog for the whole chat, a row's point a dialog for
// that offer, and a click elsewhere does nothing.
void Month::Clicked(int w, std::intptr_t lParam) {
  const HWnd chat = windows_[static_cast<std::size_t>(w)].handle;
  if (ModalOpen(s_, chat)) return;  // the client takes no click while a box of the chat stands
  // Each coordinate is a signed 16-bit half of lParam; without the cast a negative one would read
  // as a large positive number.
  const std::int32_t x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const std::int32_t y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  if (x == kBatchPoint.x && y == kBatchPoint.y) {
    s_.clock.Schedule(400, [this, w] {
      OpenDialog(w, true, u"", [this, w](const Text& folder) { ConfirmedAll(w, folder); });
    });
    return;
  }
  const std::vector<int> shown = ShownIn(w);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Point at = PointOf(static_cast<int>(i));
    if (at.x != x || at.y != y) continue;
    const int number = shown[i];
    const SimOffer& f = offers_.at(number);
    if (!f.shown) return;
    const bool folder = f.fate == Fate::Folder;
    const Text prefill = f.name;
    // The number is captured rather than the row, since rows shift while the dialog is on its way.
    s_.clock.Schedule(400, [this, w, number, folder, prefill] {
      if (!offers_.at(number).shown) return;  // cancelled meanwhile
      OpenDialog(w, folder, folder ? Text() : prefill, [this, number](const Text& typed) { Confirmed(number, typed); });
    });
    return;
  }
}

// Collects typed characters until Alt+S sends them as one reply, then credits that reply to the
// offers it names.
void Month::Typed(int w, const sim::SimMessage& m) {
  ChatWindow& cw = windows_[static_cast<std::size_t>(w)];
  if (m.msg == win::WM_IME_CHAR) {
    cw.buffer.push_back(static_cast<char16_t>(m.wParam));
    return;
  }
  if (m.msg != win::WM_SYSKEYDOWN || m.wParam != win::VK_S) return;
  const Text said = std::move(cw.buffer);
  // A string that was moved from holds an unspecified value, so it is cleared before the next
  // reply is typed into it.
  cw.buffer.clear();
  // The start reply is known by the opening words that SwitchOn gives it, and any other text
  // counts as an outcome. Change the two places together.
  const bool start = said.rfind(u"开始接收", 0) == 0;
  if (std::getenv("MONTH_TRACE")) { std::string line = Utf8(said); for (char& ch : line) if (ch == '\n' || ch == '\r') ch = '|'; std::fprintf(stderr, "%llu reply in %d (tab %d): %s\n", static_cast<unsigned long long>(s_.clock.ElapsedMs()), w, cw.active, line.c_str()); }
  // Counted for each offer the reply names: of the chat the window shows
  // (the contact who reads it), the offer of that name that has had fewest
  // of its kind. A reply that names none of that chat's offers reached the
  // wrong contact.
  std::map<Text, SimOffer*> named;
  const int shownChat = cw.chats[static_cast<std::size_t>(cw.active)];
  for (int chat : {shownChat})
    for (int number : chats_[static_cast<std::size_t>(chat)].offers) {
      SimOffer& f = offers_.at(number);
      // Names from the shared pool come back on later days. Without the one-hour limit a reply for
      // today's offer could be credited to one of the same name that ended last week.
      if (!f.appeared || (f.endedAt != 0 && s_.clock.ElapsedMs() > f.endedAt + kHour)) continue;
      if (said.find(f.name) == Text::npos) continue;
      SimOffer*& best = named[f.name];
      const int count = start ? f.startReplies : f.outcomeReplies;
      // With two open offers of one name whose counts are 1 and 0, the second is credited. Two
      // replies thus give each offer one, and Collect does not report a double. On a tie the one
      // listed first gets it.
      if (!best || count < (start ? best->startReplies : best->outcomeReplies)) best = &f;
    }
  // A reply that names several files counts once for each distinct name.
  for (auto& [name, f] : named) ++(start ? f->startReplies : f->outcomeReplies);
  if (named.empty())
    misdirected_.push_back("a reply reached " + Utf8(chats_[static_cast<std::size_t>(shownChat)].nick) +
                           " that names none of their offers: " + Utf8(said));
}

// Builds the save-as or the folder dialog, with the chat as its owner. Returns 0 and opens nothing
// if the chat was closed in the meantime. The callback gets the text that stands in the edit box
// at the moment of confirming.
HWnd Month::OpenDialog(int w, bool folder, const Text& prefill, std::function<void(const Text&)> confirmed) {
  const HWnd chat = windows_[static_cast<std::size_t>(w)].handle;
  if (!chat) return 0;
  sim::SimWindowSpec spec;
  spec.className = qq::kDialogClass;
  spec.title = folder ? qq::kBrowseFolderDialogTitle : qq::kSaveAsDialogTitle;
  spec.owner = chat;
  spec.rect = {200, 200, 700, 600};
  spec.processId = clientPid_;
  const HWnd dialog = s_.desktop.CreateWindow(spec);
  HWnd nameBox = 0;
  // The edit box must come first: the button handlers copy nameBox when they are made, and would
  // otherwise copy 0.
  const std::vector<std::pair<Text, Text>> children = {
      {u"Edit", prefill}, {u"Button", folder ? Text(u"确定") : Text(u"保存(&S)")}, {u"Button", u"取消"}};
  // Shared by the handlers of one dialog. The window stands for another 50 ms after Enter, and a
  // second Enter in that time must not confirm again.
  auto done = std::make_shared<bool>(false);
  for (const auto& [cls, caption] : children) {
    sim::SimWindowSpec child;
    child.className = cls;
    child.title = caption;
    child.parent = dialog;
    const HWnd h = s_.desktop.CreateWindow(child);
    if (nameBox == 0 && cls == u"Edit") nameBox = h;
    if (cls == u"Button")
      s_.desktop.SetHandler(h, [this, dialog, nameBox, confirmed, done](const sim::SimMessage& m) -> std::intptr_t {
        if (m.msg != win::WM_KEYDOWN || m.wParam != win::VK_RETURN || *done) return 0;
        *done = true;
        const Text typed = s_.desktop.GetWindowText(nameBox, 1024);
        // Destroyed by a later event, not here, because this handler belongs to a child of the
        // dialog.
        s_.clock.Schedule(50, [this, dialog] { s_.desktop.DestroyWindow(dialog); });
        confirmed(typed);
        return 0;
      });
  }
  s_.desktop.SetHandler(dialog, [this, dialog](const sim::SimMessage& m) -> std::intptr_t {
    if (m.msg == win::WM_CLOSE) s_.clock.Schedule(0, [this, dialog] { s_.desktop.DestroyWindow(dialog); });
    return 0;
  });
  s_.desktop.SetForeground(dialog);
  return dialog;
}

void Month::ShowErrorBox(int w, const Text& said) {
  if (const HWnd chat = windows_[static_cast<std::size_t>(w)].handle) test::ShowClientErrorBox(s_, chat, said, clientPid_);
}

// Takes the path typed for one offer. If the offer was cancelled while the dialog stood, nothing
// happens and the confirmation is not counted.
void Month::Confirmed(int number, const Text& typed) {
  SimOffer& f = offers_.at(number);
  if (!f.shown) return;
  ++f.confirms;
  const bool folder = f.fate == Fate::Folder;
  // The folder dialog yields only the parent, so the offer's name is appended. The typed text has
  // to end in a backslash, as the folder given in SwitchOn does.
  const Text target = folder ? typed + f.name : typed;
  f.target = target;
  // The day is read from the local clock at this moment, because that clock may differ from the
  // planned day; Collect looks for this folder in the path.
  f.targetDay = DateFolder(s_.clock.Now());
  const int w = ChatOf(f).window;
  // The offer stays shown after an error, so it can be clicked again; FailFirst goes through at
  // its second confirmation.
  if (f.fate == Fate::AlwaysFail || (f.fate == Fate::FailFirst && f.confirms == 1)) {
    // The client cannot write it and says so; the offer stays.
    s_.clock.Schedule(300, [this, w, name = f.name] { ShowErrorBox(w, u"文件\"" + name + u"\"接收失败。"); });
    return;
  }
  StartTransfer(f, target, folder);
}

// ShownIn returns a copy, so StartTransfer may change the flags and the layout during the loop.
// The fates that fail in Confirmed do not fail here: their offers are transferred like the others.
void Month::ConfirmedAll(int w, const Text& folder) {
  // The client's save-all takes every offer the chat shows.
  for (int number : ShownIn(w)) {
    SimOffer& f = offers_.at(number);
    if (!f.shown) continue;
    ++f.confirms;
    f.target = folder + f.name;
    f.targetDay = DateFolder(s_.clock.Now());
    StartTransfer(f, f.target, f.fate == Fate::Folder);
  }
}

// Moves the offer from open to in transfer and plans its end. The caller must have set f.target,
// since Complete and Cancel work from it.
void Month::StartTransfer(SimOffer& f, const Text& target, bool folder) {
  f.shown = false;
  f.transferring = true;
  Relayout(ChatOf(f).window);
  // Complete only acts if the number it captured is still current. Cancel raises it, so a
  // completion already on the clock finds a mismatch and writes nothing.
  const int generation = ++f.generation;
  const int number = f.number;
  // An empty temporary file stands beside the target during the transfer, until Complete or Cancel
  // deletes it. Folders have none.
  if (!folder) Write(TransferTempName(target), "");
  std::uint64_t after = 2 * kSecond;
  if (f.fate == Fate::StallThenComplete) after = 20 * kMinute;
  if (f.fate == Fate::StallUntilCancelled) {
    f.cancelAt = s_.clock.ElapsedMs() + 75 * kMinute;
    s_.clock.Schedule(75 * kMinute, [this, number] { Cancel(number); });
    return;
  }
  s_.clock.Schedule(after, [this, number, generation] { Complete(number, generation); });
}

void Month::Write(const Text& path, const std::string& content) {
  // Empty content is the temporary file of a starting transfer and does not count as replacing
  // anything.
  if (!content.empty() && s_.files.GetFileInfo(path)) ++replaced_;
  s_.files.AddFile(path, content);
}

void Month::Complete(int number, int generation) {
  SimOffer& f = offers_.at(number);
  if (f.generation != generation || !f.transferring) return;
  if (f.fate == Fate::Folder) {
    if (s_.files.GetFileInfo(f.target)) ++replaced_;
    Write(f.target + u"\\1.jpg", f.tag);
    Write(f.target + u"\\2.jpg", f.tag);
  } else {
    s_.files.DeleteFile(TransferTempName(f.target));
    // The content is the offer's own tag, by which Collect can tell whose file lies at a path.
    Write(f.target, f.tag);
  }
  f.transferring = false;
  f.arrived = true;
  f.endedAt = s_.clock.ElapsedMs();
  Relayout(ChatOf(f).window);
}

// Withdraws an offer, open or in transfer. One that has arrived keeps its file: a Cancelled offer
// confirmed at once is complete after 2 seconds, before its earliest cancel at 10.
void Month::Cancel(int number) {
  SimOffer& f = offers_.at(number);
  if (f.arrived || f.cancelled) return;
  if (f.transferring && !f.target.empty()) s_.files.DeleteFile(TransferTempName(f.target));
  f.shown = false;
  f.transferring = false;
  f.cancelled = true;
  ++f.generation;
  f.endedAt = s_.clock.ElapsedMs();
  Relayout(ChatOf(f).window);
}

void Month::Appear(int number) {
  SimOffer& f = offers_.at(number);
  f.shown = true;
  f.appeared = true;
  Relayout(ChatOf(f).window);
}

// A name of the shared pool (the same names in many chats and days), or one of
// this day's own.
void Month::ScheduleOffers(int day) {
  // Both tables share one index, so 报告 is always a .docx. With twelve numbers per stem that makes
  // 96 file names for all chats and days, and repeats are frequent.
  static const char16_t* const kStems[] = {u"报告", u"照片", u"合同", u"报价", u"发票", u"截图", u"方案", u"日志"};
  static const char16_t* const kTypes[] = {u".docx", u".jpg", u".pdf", u".xlsx", u".png", u".zip", u".txt", u".log"};
  const std::uint64_t dayStart = static_cast<std::uint64_t>(day) * kDay;
  // Creates an offer and puts its appearance and, where it has one, its cancel on the clock.
  // Appear and Cancel look the offer up by number, so it must be in offers_ before they fire.
  auto add = [&](int chat, std::uint64_t at, Fate fate) {
    SimOffer f;
    f.number = nextNumber_++;
    f.chat = chat;
    f.fate = fate;
    f.appearAt = at;
    const auto stem = Pick(rng_, 8);
    // Folders draw from 20 names. A third of the rest get a name of their own: offer 123 on day 5
    // becomes 资料-d05-1123.zip.
    if (fate == Fate::Folder)
      f.name = Text(u"相册") + Two(static_cast<int>(Pick(rng_, 20)));
    else if (Pick(rng_, 3) == 0)
      f.name = Text(u"资料-d") + Two(day) + u"-" + IntToText(1000 + f.number % 1000) + u".zip";
    else
      f.name = Text(kStems[stem]) + Two(static_cast<int>(Pick(rng_, 12))) + kTypes[stem];
    f.tag = "offer " + std::to_string(f.number);
    if (fate == Fate::Cancelled) f.cancelAt = at + 10 * kSecond + Pick(rng_, 20 * kMinute);
    if (fate == Fate::AlwaysFail) f.cancelAt = at + 4 * kHour;
    chats_[static_cast<std::size_t>(chat)].offers.push_back(f.number);
    // Copied out because f is moved into the map on the next line.
    const int number = f.number;
    offers_.emplace(number, std::move(f));
    s_.clock.Schedule(Until(at), [this, number] { Appear(number); });
    if (offers_.at(number).cancelAt) s_.clock.Schedule(Until(offers_.at(number).cancelAt), [this, number] { Cancel(number); });
  };
  const int bursts = 3;
  // The three bursts take 18 offers of the day's count, so 40 a day leaves 22 single ones. At 18
  // or fewer there are no single ones, but the bursts still come.
  const int single = o_.offersPerDay - bursts * 6;
  for (int i = 0; i < single; ++i) {
    const std::uint64_t at = dayStart + 7 * kHour + Pick(rng_, 15 * kHour);
    // Out of 100: 65 plain files (0 to 59 and 95 to 99), 8 folders, 5 that stall and complete, 3
    // that stall until cancelled, 7 that fail once, 2 that always fail and 10 cancelled.
    const auto roll = Pick(rng_, 100);
    Fate fate = Fate::File;
    if (roll >= 60 && roll < 68) fate = Fate::Folder;
    else if (roll < 73 && roll >= 68) fate = Fate::StallThenComplete;
    else if (roll < 76 && roll >= 73) fate = Fate::StallUntilCancelled;
    else if (roll < 83 && roll >= 76) fate = Fate::FailFirst;
    else if (roll < 85 && roll >= 83) fate = Fate::AlwaysFail;
    else if (roll >= 85 && roll < 95) fate = Fate::Cancelled;
    add(static_cast<int>(Pick(rng_, static_cast<std::uint64_t>(o_.chats))), at, fate);
  }
  // Six files at once in one chat: the save-all road.
  for (int b = 0; b < bursts; ++b) {
    const std::uint64_t at = dayStart + 8 * kHour + Pick(rng_, 12 * kHour);
    // Leaves out the last two chats, which share the merged window. This needs at least three
    // chats.
    const int chat = static_cast<int>(Pick(rng_, static_cast<std::uint64_t>(o_.chats - 2)));
    for (int i = 0; i < 6; ++i) add(chat, at, Fate::File);
  }
}

// Puts one day's events on the clock. It runs at the start of each day, including the extra last
// one, which gets no offers but the same restarts and closings.
void Month::ScheduleDay(int day) {
  const std::uint64_t dayStart = static_cast<std::uint64_t>(day) * kDay;
  auto at = [&](std::uint64_t when, std::function<void()> fn) { s_.clock.Schedule(Until(dayStart + when), std::move(fn)); };
  if (day < o_.days) ScheduleOffers(day);
  if (day > 0)  // the client restarts every morning: new process, new windows
    at(5 * kHour, [this] {
      StopClient();
      s_.clock.Schedule(kMinute, [this] { StartClient(); });
    });
  // A chat closed for half an hour and opened again.
  const int w = static_cast<int>(Pick(rng_, windows_.size()));
  at(9 * kHour + Pick(rng_, 10 * kHour), [this, w] {
    CloseWindow(w);
    s_.clock.Schedule(30 * kMinute, [this, w] {
      // While the client is down nothing is opened here, as StartClient opens every window itself.
      if (marker_) OpenWindow(w);
    });
  });
  // The merged window shows another of its chats every three hours.
  for (std::uint64_t h = 7; h < 23; h += 3)
    at(h * kHour, [this] {
      // Run gives the last window the last two chats, so back() is the merged one. The active tab
      // moves on even while the window is closed, and OpenWindow then takes its title from it.
      ChatWindow& merged = windows_.back();
      merged.active = (merged.active + 1) % static_cast<int>(merged.chats.size());
      if (merged.handle) {
        s_.desktop.SetTitle(merged.handle, chats_[static_cast<std::size_t>(merged.chats[static_cast<std::size_t>(merged.active)])].nick);
        Relayout(static_cast<int>(windows_.size() - 1));
      }
    });
  if (day == 3)
    at(10 * kHour, [this] {
      // The drive is taken out, and comes back an hour later with its files.
      auto kept = std::make_shared<std::vector<std::pair<Text, std::string>>>();
      // The trailing backslash keeps a sibling such as D:\Files2 out of the match.
      const Text under = FoldPathCase(kStorage + u"\\");
      for (const Text& path : s_.files.AllPaths())
        if (FoldPathCase(path).rfind(under, 0) == 0)
          if (auto bytes = s_.files.ReadFile(path)) kept->emplace_back(path, *bytes);
      s_.files.RemoveTree(kStorage);
      s_.files.DenyWrites(kStorage);
      s_.clock.Schedule(kHour, [this, kept] {
        s_.files.AllowWrites(kStorage);
        // A path that exists again by now is left as it is.
        for (const auto& [path, bytes] : *kept)
          if (!s_.files.GetFileInfo(path)) s_.files.AddFile(path, bytes);
      });
    });
  if (day == 8)
    at(14 * kHour, [this] {
      // One MiB free for an hour, then one TiB.
      s_.files.SetFreeBytes(std::uint64_t{1} << 20);
      s_.clock.Schedule(kHour, [this] { s_.files.SetFreeBytes(std::uint64_t{1} << 40); });
    });
  if (day == 11)
    at(16 * kHour, [this] {
      // Holds the log file in the data folder for ten minutes; resetting the pointer closes the
      // connection.
      hold_ = std::make_unique<LogHold>(o_.dataFolder / "ovData.dll");
      s_.clock.Schedule(10 * kMinute, [this] { hold_.reset(); });
    });
  auto moveClock = [this](std::int64_t byMs) {
    const std::int64_t now = sim::LocalTimeToUnixMs(s_.clock.Now());
    s_.clock.SetLocalTime(sim::UnixMsToLocalTime(now + byMs));
  };
  // The shifts come in pairs that cancel out: an hour back and forward again, then a day forward
  // and back. From 9:00 on day 20, which is December 21, the clock shows the 22nd until the next
  // morning.
  if (day == 14) at(12 * kHour, [moveClock] { moveClock(-static_cast<std::int64_t>(kHour)); });
  if (day == 15) at(12 * kHour, [moveClock] { moveClock(static_cast<std::int64_t>(kHour)); });
  if (day == 20) at(9 * kHour, [moveClock] { moveClock(static_cast<std::int64_t>(kDay)); });
  if (day == 21) at(9 * kHour, [moveClock] { moveClock(-static_cast<std::int64_t>(kDay)); });
}

void Month::SwitchOn() {
  // As the plan button does (form/QuorvelFormReceiveSwitch.cpp).
  shared_->offerSearchThreads.Clear();
  ReplySettings reply{u"开始接收:<文件名>", u"已收到:<文件名>", u"接收失败:<文件名>", true, true, true};
  shared_->runConfiguration.PublishRun(kStorage + u"\\<日期>\\", u"<文件名>", reply);
  receiving_ = true;
}

// True while an open window lists an offer or the pipeline still follows something; Run then takes
// short steps.
bool Month::Busy() {
  for (std::size_t w = 0; w < windows_.size(); ++w)
    if (windows_[w].handle && !ShownIn(static_cast<int>(w)).empty()) return true;
  const PipelineSizes sizes = pipeline_.Sizes();
  return sizes.watchedTransfers > 0 || sizes.waitingStatements > 0 || sizes.claims > 0;
}

// One round of the program. The tick comes first, so that the messages and threads it gives rise
// to are worked off before Run moves the clock on.
void Month::Scan() {
  pipeline_.ScanTick(kScanSetting, {});
  s_.desktop.PumpMessages();
  s_.threads.RunAll();
  s_.desktop.ClearEvents();  // the sim's own record of messages, not the program's
}

// Records what the pipeline holds at an hour when all should have ended. Whatever is not zero
// among the pending work becomes one line, such as "day 4: claims=2", with days counted from 1.
void Month::QuietCheck(int day) {
  QuietHour q;
  q.day = day + 1;
  q.sizes = pipeline_.Sizes();
  const auto config = shared_->runConfiguration.Get();
  if (config->offers)
    for (HWnd h : everyWindow_) q.ledgerNames += config->offers->NamesOf(h).size();
  q.simThreadsPending = static_cast<std::size_t>(s_.threads.Pending());
  q.privateMb = PrivateMegabytes();
  std::ostringstream left;
  if (q.simThreadsPending) left << " threads=" << q.simThreadsPending;
  if (q.sizes.claims) left << " claims=" << q.sizes.claims;
  if (q.sizes.watchedTransfers) left << " watched=" << q.sizes.watchedTransfers;
  if (q.sizes.waitingSearches) left << " waiting_searches=" << q.sizes.waitingSearches;
  if (q.sizes.waitingPopups) left << " waiting_popups=" << q.sizes.waitingPopups;
  if (q.sizes.waitingStatements) left << " waiting_statements=" << q.sizes.waitingStatements;
  if (q.sizes.journalHolding) left << " pauses_holding=" << q.sizes.journalHolding;
  if (!left.str().empty()) leftOver_.push_back("day " + std::to_string(q.day) + ":" + left.str());
  quiet_.push_back(q);
}

// Checks the two records against each other: each row must be received or have a reason, and each
// arrived offer needs a received row, the right date folder and its own content. Apart from the
// counts, every mismatch is added to r.unended as a line of text.
void Month::Collect(MonthResult& r) {
  r.offers = static_cast<int>(offers_.size());
  r.replaced = replaced_;
  r.quietHours = quiet_;
  r.leftOver = leftOver_;
  r.unended = misdirected_;
  // The rows as the log holds them.
  std::vector<ReceiveRow> rows;
  if (const auto& log = pipeline_.Log(); log && log->IsOpen())
    log->ForEachRow(RowScope::All, [&](const ReceiveRow& row) { rows.push_back(row); });
  r.rows = static_cast<int>(rows.size());
  // Points into rows, which must not grow from here on. Paths are folded because Windows paths
  // differ only in case when they name the same file.
  std::map<Text, std::vector<const ReceiveRow*>> receivedAt;  // by File, folded
  std::map<std::pair<Text, Text>, int> rowsOf;                // by chat and name
  for (const auto& row : rows) {
    ++rowsOf[{row.nick, row.name}];
    if (row.state == 1) {
      ++r.received;
      receivedAt[FoldPathCase(row.file)].push_back(&row);
    } else if (!row.reason.empty()) {
      // Given up, or failed with its reason by an offer the chat no longer
      // shows: either way it ended with what happened to it.
      ++r.givenUp;
    } else {
      r.unended.push_back("row " + std::to_string(row.id) + " " + Utf8(row.nick) + "/" + Utf8(row.name) +
                          " neither received nor given up (tries " + std::to_string(row.tries) + ", reason '" +
                          Utf8(row.reason) + "')");
    }
  }
  std::map<std::pair<Text, Text>, int> seenOf;
  std::set<Text> arrivedTargets;
  for (auto& [number, f] : offers_) {
    const Text nick = chats_[static_cast<std::size_t>(f.chat)].nick;
    if (f.appeared) ++seenOf[{nick, f.name}];
    r.repliesPerOfferMax = std::max({r.repliesPerOfferMax, f.startReplies + f.outcomeReplies});
    const std::string who = "offer " + std::to_string(number) + " (" + FateName(f.fate) + ", appeared " +
                            std::to_string(f.appearAt / kSecond) + " s, ended " + std::to_string(f.endedAt / kSecond) +
                            " s, confirmed " + std::to_string(f.confirms) + "x) " + Utf8(nick) + "/" + Utf8(f.name) +
                            ": ";
    if (f.startReplies > 1 || f.outcomeReplies > 1)
      r.unended.push_back(who + std::to_string(f.startReplies) + " start and " + std::to_string(f.outcomeReplies) +
                          " outcome replies");
    if (!f.arrived) {
      if (!f.cancelled && f.shown) r.unended.push_back(who + "still offered at the end");
      continue;
    }
    arrivedTargets.insert(FoldPathCase(f.target));
    const auto found = receivedAt.find(FoldPathCase(f.target));
    if (found == receivedAt.end()) {
      // Rows for the same file in another state are quoted, so the message shows what the log says
      // instead.
      std::string rowSays;
      for (const auto& row : rows)
        if (FoldPathCase(row.file) == FoldPathCase(f.target))
          rowSays += " (row " + std::to_string(row.id) + ": tries " + std::to_string(row.tries) + ", '" +
                     Utf8(row.reason) + "')";
      r.unended.push_back(who + "arrived at " + Utf8(f.target) + " with no received row" + rowSays);
      continue;
    }
    // Three received rows for one file add two.
    if (found->second.size() > 1) r.duplicates += static_cast<int>(found->second.size()) - 1;
    if (f.target.find(u"\\" + f.targetDay + u"\\") == Text::npos)
      r.unended.push_back(who + Utf8(f.target) + " is not in the folder of " + Utf8(f.targetDay));
    const std::optional<std::string> content =
        s_.files.ReadFile(f.fate == Fate::Folder ? f.target + u"\\1.jpg" : f.target);
    // A missing file compares unequal to the tag as well, so it is reported here too.
    if (content != f.tag) r.unended.push_back(who + Utf8(f.target) + " holds another offer's file");
  }
  for (const auto& [file, at] : receivedAt)
    if (!arrivedTargets.count(file)) {
      r.duplicates += static_cast<int>(at.size());
      r.unended.push_back("received row " + std::to_string(at.front()->id) + " at " + Utf8(at.front()->file) +
                          " where no offer arrived");
    }
  // A repeated name may have as many rows as it had offers: three rows for two offers is reported.
  // A key that was never shown reads as 0, so any row for it is reported.
  for (const auto& [key, count] : rowsOf)
    if (count > seenOf[key])
      r.unended.push_back(Utf8(key.first) + "/" + Utf8(key.second) + ": " + std::to_string(count) + " rows for " +
                          std::to_string(seenOf[key]) + " offers shown");
}

// Sets up the world, plays the days and collects the result. The settings and the time sources
// have to be in place before the pipeline is opened, and the chats and windows before the client
// starts. It fills the members from empty, so it is to be called once per object.
MonthResult Month::Run() {
  const auto began = std::chrono::steady_clock::now();
  MonthResult r;
  r.days = o_.days;
  // The data folder: the log on disk, its password in the settings so that
  // another program can hold it.
  const Text appData = Utf8ToText(o_.dataFolder.string()) + u"/";
  s_.files.AddFile(appData + u"Setting.ini", std::string("[SETTING]\r\nLogPassword=") + kPassword + "\r\n");
  s_.files.AddDirectory(kStorage);
  s_.files.AddFile(kClientPath);
  s_.files.SetTimeSource([this] { return sim::LocalTimeToUnixMs(s_.clock.Now()); });
  s_.processes.SetCurrentProcess(kOwnPid, u"C:\\Program Files\\Quorvel\\Quorvel.exe");
  shared_->runConfiguration.SetApplication(u"Quorvel", appData);
  shared_->runConfiguration.SetTickSource([this] { return s_.clock.GetTickCount(); });
  sim::SimWindowSpec mainSpec;
  mainSpec.className = kMainWindowClass;
  mainSpec.processId = kOwnPid;
  mainSpec.queued = true;
  main_ = s_.desktop.CreateWindow(mainSpec);
  s_.desktop.SetHandler(main_, [this](const sim::SimMessage& m) -> std::intptr_t {
    if (m.msg == kAppNotify) pipeline_.ChatWindowNotify(AppNotifyMessage::From(m.msg, m.wParam, m.lParam));
    return 0;
  });
  pipeline_.Open(s_, shared_, appData, main_, [] {}, s_.codePage);

  for (int c = 0; c < o_.chats; ++c) {
    Chat chat;
    chat.nick = u"联系人" + Two(c + 1);
    // With ten chats, 0 to 7 get windows of their own, and 8 and 9 share the ninth.
    const bool merged = c >= o_.chats - 2;
    if (!merged || c == o_.chats - 2) windows_.push_back({});
    chat.window = static_cast<int>(windows_.size() - 1);
    windows_.back().chats.push_back(c);
    chats_.push_back(chat);
  }
  StartClient();
  SwitchOn();

  // A last morning without new offers, for those of the last evening to end.
  for (int day = 0; day <= o_.days; ++day) {
    ScheduleDay(day);
    const std::uint64_t dayStart = static_cast<std::uint64_t>(day) * kDay;
    // Single offers appear before 22:00 and one that always fails is withdrawn four hours later,
    // so before 2:00. By 3:00 the day's offers have had time to end.
    const std::uint64_t quietAt = dayStart + 3 * kHour;
    // Weekly, from the fourth day on: day 30 is then five days into its
    // week of receiving and day 3 two days into the first, so what grows
    // with the run shows on day 30.
    const bool weekly = day % 7 == 3;
    const std::uint64_t offAt = dayStart + 1 * kHour;
    const std::uint64_t onAt = dayStart + 1 * kHour + 30 * kMinute;
    bool quietDone = false, offDone = !weekly, onDone = !weekly;
    const std::uint64_t dayEnd = dayStart + (day < o_.days ? kDay : 12 * kHour);
    while (s_.clock.ElapsedMs() < dayEnd) {
      const std::uint64_t now = s_.clock.ElapsedMs();
      // Tested with >= and a flag, because a step may land past the exact moment and each action
      // must run once a day.
      if (!offDone && now >= offAt) {
        receiving_ = false;
        offDone = true;
      }
      if (!onDone && now >= onAt) {
        SwitchOn();
        onDone = true;
      }
      if (!quietDone && now >= quietAt) {
        QuietCheck(day);
        quietDone = true;
      }
      // While receiving is off the world goes on without scans, and offers pile up until it is
      // switched on.
      if (receiving_) Scan();
      // The next look: a scan interval on while anything is under way, else
      // the next scheduled moment of the day.
      std::uint64_t next = dayEnd;
      for (const std::uint64_t t : {offAt, onAt, quietAt})
        if (t > s_.clock.ElapsedMs()) next = std::min(next, t);
      // Short steps of 20 seconds while something is under way, otherwise 15 times that, so an
      // idle program looks again after five minutes at the latest.
      if (receiving_ && Busy()) next = std::min(next, s_.clock.ElapsedMs() + kScanMs);
      else if (receiving_) next = std::min(next, s_.clock.ElapsedMs() + kScanMs * 15);
      // If the clock already stands at or past the chosen moment, a plain step is taken; the
      // unsigned difference below would wrap, or be 0 and never move on.
      if (next <= s_.clock.ElapsedMs()) next = s_.clock.ElapsedMs() + kScanMs;
      s_.clock.Advance(next - s_.clock.ElapsedMs());
    }
  }
  Collect(r);
  r.seconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count());
  return r;
}

}  // namespace

// Adds up the private pages of this process from the Linux memory summary, whose lines give kB:
// "Private_Dirty: 2048 kB" counts as 2 MB. Where the file cannot be opened the result is 0.
double PrivateMegabytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  double kb = 0;
  while (std::getline(in, line))
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
      kb += std::stod(line.substr(line.find(':') + 1));
  return kb / 1024;
}

// One number for all that the pipeline and the ledger keep, so that growth between quiet hours
// shows in a single comparison. Held pauses, pending threads and memory are not part of it.
std::size_t ContainerTotal(const QuietHour& q) {
  const PipelineSizes& s = q.sizes;
  return q.ledgerNames + s.searchThreadList + s.batchesSentBack + s.journalEntries + s.waitingStatements +
         s.unsavedRows + s.roleTexts + s.claims + s.watchedTransfers + s.waitingSearches + s.waitingPopups;
}

// Each call builds a new Month, so runs share no simulated state.
MonthResult RunMonth(const MonthOptions& options) {
  Month month(options);
  return month.Run();
}

}  // namespace quorvel::month
