#pragma once
// The offer search: one thread per announced chat window reads the window's
// accessible tree, records every file offer it finds, and hands the batch to
// the save automation.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "core/discovery/AccessibleReads.h"
#include "core/discovery/OfferLog.h"
#include "core/discovery/SaveStarter.h"
#include "core/discovery/UnsavedOfferRows.h"
#include "core/discovery/WaitingSearches.h"
#include "core/records/OfferLedger.h"
#include "core/records/SharedRecords.h"
#include "platform/Platform.h"

namespace quorvel {

// How long an offer search waits, still holding receiveLock, for the save
// automation it started; after that it goes on and the save goes on alone.
inline constexpr std::uint32_t kSaveWaitMs = 6000;
// How often that wait looks whether the save automation has ended.
inline constexpr std::int32_t kSaveWaitStepMs = 10;

// What every offer search of the process shares. A running search holds it,
// so none of it goes away under a search that is still waiting or walking.
struct OfferSearchServices {
  Platform& platform;
  std::shared_ptr<SharedState> shared;
  std::shared_ptr<IOfferLog> log;            // none: offers are kept without rows
  std::shared_ptr<ISaveStarter> saver;       // none: batches go nowhere
  std::shared_ptr<RoleTextCache> roleTexts;  // never none
  std::shared_ptr<WaitingSearches> waiting;  // none: no bound on waiting searches
  // The popups whose search runs; none: no bound.
  std::shared_ptr<WaitingSearches> popups = std::make_shared<WaitingSearches>();
  // Rows kept for offers an earlier run or an ended client left unsaved; an
  // offer takes its own before a new row is written. None: none are kept.
  std::shared_ptr<UnsavedOfferRows> unsaved = nullptr;
};

class OfferSearchThread {
 public:
  // Starts the search of chatWindow on a worker thread that ends by itself. The
  // result identifies the thread for offerSearchThreads; 0 when no thread could start.
  static std::uint64_t Create(std::shared_ptr<const OfferSearchServices> services, HWnd chatWindow);

  // The thread body; nothing escapes it.
  void Execute() noexcept;

 private:
  OfferSearchThread(std::shared_ptr<const OfferSearchServices> services, HWnd window)
      : services_(std::move(services)), chatWindow_(window) {}

  void Search();
  // The walk from one level down: the first childCount children of parent.
  // enclosingRole and offeredName come down from the enclosing levels and never go back up.
  // True when the walk met every control of the tree.
  bool SearchChildren(const std::shared_ptr<IAccessible>& parent, std::int32_t childCount, std::int32_t treeDepth,
                      std::int32_t enclosingRole, Text offeredName);
  enum class Recorded { Offer, Skipped, Unplaced };
  // Skipped: the run's ledger keeps the offer out of this batch (given up, or
  // a watcher still has it), so the walk goes on past it. Unplaced: the client
  // could not say where the control is.
  Recorded RecordOffer(const AccElement& element, const Text& offeredName, const Text& action);
  // The receive rules decline the offer: it gets its row, given up with the
  // reason, and stays out of every batch of this run. No click, no reply.
  void Decline(Offer& offer, const Text& reason);
  // The row of a declined offer is kept for the offer's next run (a switch-on
  // judges it afresh): declined again, it takes that row back.
  void KeepDeclinedRow(const OfferKey& key);
  void AwaitSave(const std::shared_ptr<std::atomic<bool>>& done);
  // Offers of the batch that never reached a save thread go back to waiting.
  void ReleaseUnhanded() noexcept;

  std::shared_ptr<const OfferSearchServices> services_;
  HWnd chatWindow_;
  std::vector<Offer> batch_;
  std::shared_ptr<const RunConfiguration> config_;  // the run this search belongs to
  // Offers met so far in this walk, by control and name: the next one's ordinal.
  std::map<std::pair<Text, Text>, int> met_;
  // Every offer the walk met, handed on or not, for the ledger to forget the
  // ended ones whose controls the chat no longer shows.
  std::set<OfferKey> metKeys_;
  bool unplaced_ = false;  // a control the client could not place: the walk met it without a key
};

}  // namespace quorvel
