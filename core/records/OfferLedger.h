#pragma once
// The offers of one run of receiving. Every offer met in a chat window gets
// one entry: its receive-log row, how many times it was tried, and where it
// stands. A later scan that meets the offer again reuses its row instead of
// writing another; an offer that keeps failing is given up after
// kMaxOfferTries; an offer still in the hands of a save batch or a watcher is
// left alone; one the user's receive rules decline is given up at once, for
// the whole run. A given-up offer whose cause may pass is tried again later in
// the same run (RetryDelayMs) for a day, then given up for good; switching
// receiving on starts a new ledger, so every given-up offer is tried again in
// the next run.
//
// The ledger lasts as long as the run, for weeks on an unattended PC, so it
// keeps only the offers that still need it: a received offer is forgotten
// kForgetReceivedMs after its file came (a control of its name shown later is
// a new offer anyway; until then a box of the client that names it is known
// for one of the chat's offers), and an offer that ended otherwise (given up
// for good, declined) is kept while a walk has met it within kForgetUnmetMs.
// An offer is its chat's: met in another window of that chat (closed and
// opened again, the client restarted), it goes on with its row, tries and
// replies.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

inline constexpr int kMaxOfferTries = 3;
// How long rounds of tries go on after an offer was first given up: a cause
// that has not passed in a day (a transfer the sender never lets through) is
// not worth a round every 6 hours, each holding the save stage, for weeks.
inline constexpr std::uint32_t kRetryForMs = 24u * 60 * 60 * 1000;
// How long an offer that ended without its file is remembered after a walk
// last met it: its control stays in the chat, and met again it must not be
// tried, nor get a row and a start reply, anew.
inline constexpr std::uint32_t kForgetUnmetMs = 24u * 60 * 60 * 1000;
inline constexpr std::uint32_t kForgetReceivedMs = 10u * 60 * 1000;

// How long after being given up an offer is tried again, by how many rounds
// of tries it had before: 10 minutes, then an hour, then every 6 hours, so
// that a cause that passes (a busy client, a disk full for an hour) does not
// cost the file; rounds go on only while they start within kRetryForMs of
// the first give-up, so an offer that keeps failing costs six rounds in all.
std::uint32_t RetryDelayMs(int roundsBefore);

// Why an offer was not received this time.
enum class OfferFailure {
  DialogNotOpened,  // no dialog of the chat window came after the click
  NoNameBox,        // the dialog showed no name box of this offer
  NotConfirmed,     // the dialog was filled but did not close
  DialogClosed,     // the dialog closed before it was filled
  TransferFailed,   // the client did not deliver the file
  NameUnusable,     // the client would name the folder itself, unsafely
  PathTooLong,      // no target fits the dialog's path limit
  FolderInvalid,    // the save folder is not a full path
  SaveError,        // the save stage ended on an error before the offer was done
  ControlGone,      // the client no longer showed the offer's control when it was to be clicked
  NotAnswering,     // the chat window did not answer in time
  ClientError,      // the client showed an error box for the chat after the dialog was confirmed
  TransferStalled,  // the client kept listing the transfer while nothing arrived for too long
};

// The text the user sees for a failure.
Text OfferFailureText(OfferFailure failure);
// Whether another try can end differently; one that cannot ends the offer at once.
bool FailureMayPass(OfferFailure failure);

// Which offer: its chat window, its control ("另存为" or "继续接收"), its
// name, how many offers of that control and name came before it in the
// window's tree, so two offers of one name stay two, and its chat (the nick
// the window's title showed): a merged chat window shows one contact's chat
// after another, and an offer of one must not stand for another's.
struct OfferKey {
  HWnd window = 0;
  Text action;
  Text name;
  int ordinal = 0;
  Text chat{};
  auto operator<=>(const OfferKey&) const = default;
};

// What a failed try did: the tries so far, and whether the offer is given up.
struct OfferTryResult {
  int tries = 0;
  bool givenUp = false;
  // Given up: when it is tried again, in milliseconds from now; none: not in this run.
  std::optional<std::uint32_t> retryInMs{};
  // Given up for good: its rounds of tries went on for kRetryForMs.
  bool forGood = false;
};

// The reason the row shows: the failure's text, and for an offer given up
// that will be tried again, the time of day of that try ("下次重试 14:05"),
// or that it is not tried again after a day of rounds.
Text FailureReason(OfferFailure failure, const OfferTryResult& result, const LocalTime& now);
// "（下次重试 14:05）": the time of day of a try due in inMs from now, to the
// minute after.
Text RetryTimeText(std::uint32_t inMs, const LocalTime& now);
inline constexpr char16_t kRetriedForADay[] = u"（已重试一天，不再重试）";

// A given-up offer waiting for its next round: its row, its tries, and the
// reason its row shows, with the time of that round told afresh from the
// tick count.
struct PendingRetry {
  std::int32_t row = 0;
  int tries = 0;
  Text reason;
};

class OfferLedger;

// One offer's entry, carried by the records that take the offer through the
// save stage and its watcher.
class OfferTicket {
 public:
  enum class Stage { InBatch, Watching, Waiting, Received, GivenUp };

  struct Entry {
    Stage stage = Stage::InBatch;
    int tries = 0;
    std::int32_t row = 0;
    // Given up for a cause that may pass: tried again at tick retryAt.
    bool retries = false;
    std::uint32_t givenUpAt = 0;
    int rounds = 0;  // rounds of tries given up so far
    std::uint32_t firstGivenUpAt = 0;
    std::uint32_t lastMetAt = 0;  // the last walk that met it
    std::uint32_t receivedAt = 0;
    // The row's reason while a round is due, as written before its retry
    // time, for that time to be told again when the clock is changed.
    Text reasonBeforeRetryTime;
    Text reasonAfterRetryTime;
    bool startReplied = false;
    bool outcomeReplied = false;
    bool declined = false;  // by the user's receive rules
    bool rowKept = false;   // its row handed on for the offer's next run
  };

  OfferTicket(std::shared_ptr<OfferLedger> ledger, OfferKey key, std::shared_ptr<Entry> entry)
      : ledger_(std::move(ledger)), key_(std::move(key)), entry_(std::move(entry)) {}
  // A ticket let go while a batch or a watcher still had it (a search whose
  // hand-over failed, a stage that ended on an error) ends that stage: no
  // one holds the offer any more, and it must not block it for good.
  ~OfferTicket();
  OfferTicket(const OfferTicket&) = delete;
  OfferTicket& operator=(const OfferTicket&) = delete;

  const OfferKey& Key() const { return key_; }
  std::int32_t Row() const;
  void SetRow(std::int32_t row);
  int Tries() const;
  Stage CurrentStage() const;

  // The dialog was confirmed: a watcher has the offer now.
  void Saved();
  // The file arrived: the ledger forgets the offer a little later.
  void Received();
  // A try failed; given up at kMaxOfferTries, or at once when trying again
  // cannot help.
  OfferTryResult Failed(OfferFailure failure);
  // The user's receive rules decline the offer: given up for good in this
  // run, never clicked, its tries as they were.
  void Declined();
  // The batch ended without trying the offer (it was not reached, or the
  // batch ended on an error): the next scan may take it again, untried.
  void BatchEnded();
  // The watcher ended without deciding.
  void WatchEnded();
  // The reason written into the row for the last failed try (built by
  // FailureReason, with what followed it); kept while a round is due so that
  // its time can be told again (OfferLedger::RetryReasons).
  void SetReason(const Text& reason);
  // True only the first time: the contact hears the start reply once for an
  // offer, whatever batches sent back and rounds of tries follow.
  bool TakeStartReply();
  // Likewise for the reply that tells how the offer ended: the first outcome
  // told (received, or a failed transfer) is the one, whatever rounds follow.
  bool TakeOutcomeReply();

 private:
  std::shared_ptr<OfferLedger> ledger_;
  OfferKey key_;
  std::shared_ptr<Entry> entry_;
};

class OfferLedger : public std::enable_shared_from_this<OfferLedger> {
 public:
  // ticks: the tick count (IClock::GetTickCount) by which given-up offers
  // are tried again; none: a given-up offer waits for the next run.
  explicit OfferLedger(std::function<std::uint32_t()> ticks = {}) : ticks_(std::move(ticks)) {}
  // The walk met this offer. A ticket, now marked as in a batch, when the
  // offer may be handed to a save batch: a new offer (row 0), one that failed
  // before (its row), one given up whose time to be tried again has come (its
  // row, its tries counted afresh), or one received before whose control
  // shows again (a new offer of the same name). None while a batch or a
  // watcher has it, or while it is given up.
  std::shared_ptr<OfferTicket> Admit(const OfferKey& key);
  // Whether a save batch of this window is queued or running; a count kept
  // with the stages, not a walk over the window's offers.
  bool BatchInFlight(HWnd window) const;
  // Whether the rules declined an offer of this window in this run: the
  // client still shows it, and would save it with the others when told to
  // save them all.
  bool DeclinedIn(HWnd window) const;
  // The row of an offer the rules declined, once, for the search to keep for
  // the offer's next run; 0 when the offer is not declined or its row was
  // handed on before.
  std::int32_t DeclinedRowToKeep(const OfferKey& key);
  // The names of the window's offers met in this run, once each: a box the
  // client shows for the chat is matched to the offer whose name it holds.
  std::vector<Text> NamesOf(HWnd window) const;

  // Forgets the ended offers that no longer need blocking: those of a chat
  // window that is gone (windowStands is asked outside the ledger's lock),
  // those received kForgetReceivedMs ago, and those no walk met for
  // kForgetUnmetMs. Offers a batch, a watcher or a
  // due round has are kept. How many were forgotten.
  std::size_t ForgetEnded(const std::function<bool(HWnd)>& windowStands);
  // The offers waiting for a round, with their reasons told at now: the row
  // says when its next round comes by the wall clock, which may have been set
  // since; the round itself comes by the tick count.
  std::vector<PendingRetry> RetryReasons(const LocalTime& now) const;
  // A whole walk of the window, showing chat, met these offers: an offer of
  // that chat that ended (given up for good, declined, received) and was not
  // met is forgotten, for its control is gone and an offer of the same name
  // and place that comes later is a new one.
  void WalkMet(HWnd window, const Text& chat, const std::set<OfferKey>& met);
  // A new run tries every offer the last one gave up again, but its contact
  // has heard of it: the replies the last run told are not told again.
  void CarryRepliesFrom(const OfferLedger& previous);
  // How many offers it remembers.
  std::size_t Size() const;

 private:
  friend class OfferTicket;
  using Stage = OfferTicket::Stage;
  struct WindowCounts {
    int inBatch = 0;
    int declined = 0;
  };
  std::uint32_t Ticks() const { return ticks_ ? ticks_() : 0; }
  // Every change of stage goes through here, to keep the counts (mutex_ held).
  void MoveLocked(HWnd window, OfferTicket::Entry& entry, Stage stage);
  void CountLocked(HWnd window, int inBatch, int declined);
  void EraseLocked(std::map<OfferKey, std::shared_ptr<OfferTicket::Entry>>::iterator it);
  // An entry of the same chat's offer met in another window, moved to this
  // key; entries_.end() when there is none that is free to move.
  std::map<OfferKey, std::shared_ptr<OfferTicket::Entry>>::iterator TakeTwinLocked(const OfferKey& key);
  // A batch or a watcher has the same chat's offer in another window.
  bool InHandElsewhereLocked(const OfferKey& key) const;
  const std::function<std::uint32_t()> ticks_;
  mutable std::mutex mutex_;
  std::map<OfferKey, std::shared_ptr<OfferTicket::Entry>> entries_;
  std::map<HWnd, WindowCounts> windows_;
  // The last run's replies told, by chat, control, name and place: taken by
  // the offer's first entry in this run.
  struct Replied {
    bool start = false;
    bool outcome = false;
  };
  std::map<std::tuple<Text, Text, Text, int>, Replied> repliedBefore_;
};

}  // namespace quorvel
