#pragma once
// The offers of one run of receiving. Every offer met in a chat window gets
// one entry: its receive-log row, how many times it was tried, and where it
// stands. A later scan that meets the offer again reuses its row instead of
// writing another; an offer that keeps failing is given up after
// kMaxOfferTries; an offer still in the hands of a save batch or a watcher is
// left alone; one the user's receive rules decline is given up at once, for
// the whole run. A given-up offer whose cause may pass is tried again later in
// the same run (RetryDelayMs), and switching receiving on starts a new ledger,
// so every given-up offer is tried again in the next run.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

inline constexpr int kMaxOfferTries = 3;

// How long after being given up an offer is tried again, by how many rounds
// of tries it had before: 10 minutes, then an hour, then every 6 hours, so
// that a cause that passes (a busy client, a disk full for an hour) does not
// cost the file, and an offer that keeps failing costs at most four rounds a
// day.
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
// name, and how many offers of that control and name came before it in the
// window's tree, so two offers of one name stay two.
struct OfferKey {
  HWnd window = 0;
  Text action;
  Text name;
  int ordinal = 0;
  auto operator<=>(const OfferKey&) const = default;
};

// What a failed try did: the tries so far, and whether the offer is given up.
struct OfferTryResult {
  int tries = 0;
  bool givenUp = false;
  // Given up: when it is tried again, in milliseconds from now; none: not in this run.
  std::optional<std::uint32_t> retryInMs{};
};

// The reason the row shows: the failure's text, and for an offer given up
// that will be tried again, the time of day of that try ("下次重试 14:05").
Text FailureReason(OfferFailure failure, const OfferTryResult& result, const LocalTime& now);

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
    bool startReplied = false;
    bool outcomeReplied = false;
    bool declined = false;  // by the user's receive rules
    bool rowKept = false;   // its row handed on for the offer's next run
  };

  OfferTicket(std::shared_ptr<OfferLedger> ledger, OfferKey key, std::shared_ptr<Entry> entry)
      : ledger_(std::move(ledger)), key_(std::move(key)), entry_(std::move(entry)) {}

  const OfferKey& Key() const { return key_; }
  std::int32_t Row() const;
  void SetRow(std::int32_t row);
  int Tries() const;
  Stage CurrentStage() const;

  // The dialog was confirmed: a watcher has the offer now.
  void Saved();
  // The file arrived.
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
  // Whether a save batch of this window is queued or running.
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

 private:
  friend class OfferTicket;
  std::uint32_t Ticks() const { return ticks_ ? ticks_() : 0; }
  const std::function<std::uint32_t()> ticks_;
  mutable std::mutex mutex_;
  std::map<OfferKey, std::shared_ptr<OfferTicket::Entry>> entries_;
};

}  // namespace quorvel
