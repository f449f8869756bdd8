#pragma once
// Records shared by the main window and the worker threads, the run
// configuration, the private window message, and the process-wide locks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/records/ReceiveRules.h"
#include "core/records/ReceivingJournal.h"
#include "platform/Types.h"

namespace quorvel {

inline constexpr std::uint32_t kAppNotify = 0x2415;
inline constexpr std::uint16_t kAppNotifyChatWindow = 582;
inline constexpr std::uint16_t kAppNotifyActivate = 2449;

inline constexpr char16_t kAppVersion[] = u"15.07.23";
inline constexpr char16_t kApplicationTitle[] = u"Orvane软件";
inline constexpr char16_t kMainWindowClass[] = u"TQuorvelForm";
inline constexpr char16_t kInstanceMutexName[] = u"IQuorvel";

// The private message as the main window's handler sees it: only the low 16
// bits of the first parameter carry the code.
struct AppNotifyMessage {
  std::uint32_t message = 0;
  std::uint16_t wParam = 0;
  std::int32_t lParam = 0;

  static AppNotifyMessage From(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return {msg, static_cast<std::uint16_t>(wParam & 0xFFFFu), static_cast<std::int32_t>(lParam)};
  }
};

class OfferLedger;
class OfferTicket;

// What the client asks for when an offer is accepted: its save dialog takes a
// file, its folder dialog a folder. Unknown until a dialog has shown it.
enum class OfferKind { Unknown, File, Folder };

// One file offer found in a chat window, and the job of receiving it.
struct Offer {
  HWnd chatWindow = 0;
  std::int32_t id = 0;  // its row in the receive log
  Text qq;
  Text offeredName;  // the name the sender gave the file or folder
  Text action;       // the caption of the control that accepts it
  Point controlPoint;  // where that control is, from the chat window's top left
  Text nick;
  Text targetFolder;  // the target folder, ending in a backslash
  Text saveName;  // the target's name in it
  HWnd confirmButton = 0;  // the client dialog's button and name box, once found
  HWnd nameBox = 0;
  OfferKind kind = OfferKind::Unknown;
  // The offer's entry in its run's ledger; none outside a run (tests that
  // drive one stage alone).
  std::shared_ptr<OfferTicket> ticket;
};

struct ReplySettings {
  Text startReply;
  Text receivedReply;
  Text failedReply;
  bool replyOnStart = false;
  bool replyOnReceived = false;
  bool replyOnFailure = false;
};

// The run configuration. A snapshot is immutable once published: a worker
// keeps the snapshot of the run that started it, whatever later switch-ons do.
struct RunConfiguration {
  Text appTitle;
  Text appData;
  Text folderTemplate;  // the storage folder followed by the folder template
  Text saveName;  // the name template
  ReplySettings reply;
  ReceiveRules rules{};
  // The offers of this run; a new ledger with every switch-on.
  std::shared_ptr<OfferLedger> offers{};
};

class RunConfigurationHolder {
 public:
  RunConfigurationHolder() : current_(std::make_shared<const RunConfiguration>()) {}

  std::shared_ptr<const RunConfiguration> Get() const {
    std::lock_guard lock(mutex_);
    return current_;
  }
  // Once, while the main window is created.
  void SetApplication(const Text& appTitle, const Text& appData);
  // The tick count by which each run's ledger tries given-up offers again;
  // once, while the main window is created (none: they wait for the next run).
  void SetTickSource(std::function<std::uint32_t()> ticks) {
    std::lock_guard lock(mutex_);
    ticks_ = std::move(ticks);
  }
  // Each time receiving is switched on.
  void PublishRun(const Text& folderTemplate, const Text& saveFile, const ReplySettings& reply,
                  const ReceiveRules& rules = {});

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const RunConfiguration> current_;
  std::function<std::uint32_t()> ticks_;
};

// The offer-search threads: how many were started since receiving was last
// switched on, and how many of them, of every run, still run. Nothing reaches
// a thread through it, so it keeps counts only: a list of every search
// started, one per chat window and scan, would grow for as long as the
// program runs. Append and Clear on the main thread; a search ends on its own.
class OfferSearchThreadList {
 public:
  void Clear() { started_ = 0; }
  void Append(std::uint64_t threadId) {
    (void)threadId;
    ++started_;
  }
  std::size_t Count() const { return started_; }
  // A search's thread is about to start; it calls Ended as its last act, or
  // the starter when no thread could start.
  void Starting() { running_.fetch_add(1); }
  void Ended() { running_.fetch_sub(1); }
  std::size_t Running() const { return running_.load(); }

 private:
  std::size_t started_ = 0;
  std::atomic<std::size_t> running_{0};
};

// Process-wide objects. Workers hold it by shared ownership, so it outlives
// every thread that can still touch it.
struct SharedState {
  RunConfigurationHolder runConfiguration;
  OfferSearchThreadList offerSearchThreads;
  std::mutex receiveLock;  // one offer search at a time
  std::mutex saveLock;     // one save batch at a time
  std::mutex replyLock;    // one chat reply typed at a time; taken last, nothing inside it
  // Chats whose last batch was sent back untried because more offers had
  // joined it: the next batch of such a chat that does not match goes the
  // single road instead. Touched only under saveLock; a chat that closed is
  // dropped by the next batch.
  std::set<HWnd> batchesSentBack;
  // The pauses of receiving and what they held back; the main window shows
  // the causes that hold and the record page the whole journal.
  ReceivingJournal journal;
};

}  // namespace quorvel
