#pragma once
// The save automation: one thread per batch of offers presses each offer's
// control in the chat window, fills the client's save dialog, records the
// target and starts a completion watcher per file. Batches run one at a time
// under saveLock.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/discovery/SaveStarter.h"
#include "core/records/OfferLedger.h"
#include "core/records/SharedRecords.h"
#include "core/watching/SaveServices.h"
#include "core/watching/TargetArrival.h"

namespace quorvel {

// One offer's click on the single road: where it went, and where the offer's
// control is now (none when it cannot be placed), so that a click the chat
// moved away from can be told and made again.
struct OfferClick {
  Point at;
  std::function<std::optional<Point>()> whereNow;
};

class SaveAutomationThread {
 public:
  // Starts the batch on a worker thread that ends by itself; done runs once
  // when it has ended (also when no thread could start).
  static void Create(std::shared_ptr<const SaveServices> services, std::vector<Offer> batch,
                     std::function<void()> done);

  SaveAutomationThread(std::shared_ptr<const SaveServices> services, std::shared_ptr<const RunConfiguration> config,
                  std::vector<Offer> batch)
      : services_(std::move(services)), config_(std::move(config)), batch_(std::move(batch)) {}
  // Offers the batch never tried go back to waiting for the next scan.
  ~SaveAutomationThread();
  SaveAutomationThread(const SaveAutomationThread&) = delete;
  SaveAutomationThread& operator=(const SaveAutomationThread&) = delete;

  // The thread body, holding saveLock throughout; nothing escapes it.
  void Execute() noexcept;

  // One reply naming the offers whose contact has not been told yet.
  void SendStartReply(const std::vector<Offer>& offers);
  // Before a click into the chat: the dialogs it still has are closed and its
  // boxes read and closed, also those the client shows one after another.
  void ClearChatBeforeClick(HWnd chat);
  static constexpr int kBoxRoundsBeforeClick = 16;
  // After an offer's click: the dialog this chat window opened, filled. True
  // when the offer was saved. With the click given, the offer is clicked once
  // more where its control is now, when that is elsewhere and the click
  // opened no dialog of it.
  bool SaveOneOffer(const Offer& offer, const OfferClick* click = nullptr);
  // Each: none when the offer was saved, else why not.
  std::optional<OfferFailure> FillSaveAsDialog(const Offer& offer, HWnd dialog);
  std::optional<OfferFailure> FillBrowseFolderDialog(const Offer& offer, HWnd dialog);
  // Six or more offers: one folder dialog for all. False when the client
  // shows other offers than the batch's: the dialog is cancelled and nothing
  // is tried, for the batch to go one by one.
  bool SaveBatchToFolder(std::vector<Offer>& batch);

 private:
  void Run();
  void SaveOneByOne();
  // Whether the "另存为" offers the chat shows now are exactly the batch's.
  bool ClientShowsOnly(const std::vector<Offer>& batch);
  void AcceptContinuedOffers();
  // Where the offer's control is right now; none, with why, when it cannot be
  // clicked. acceptedBefore: offers of this batch with the same control and
  // name accepted before it, whose controls the client took away.
  std::optional<Point> WhereToClick(const Offer& offer, int acceptedBefore, OfferFailure& why);
  // The dialog one click opened, awaited and filled, then closed; saved is
  // set when the offer was saved. None when nothing failed. With the click
  // given, a folder dialog, which names no offer, is filled only while the
  // offer's control stands where the click went; else it is closed as the
  // dialog of whatever the click hit, as if no dialog had opened.
  std::optional<OfferFailure> FillDialogOfClick(const Offer& offer, bool& saved, const OfferClick* click);
  // Where the offer's control is now, when the click did not go there.
  static std::optional<Point> MovedFrom(const OfferClick& click);
  std::optional<OfferFailure> FillOfferDialog(const Offer& offer, HWnd dialog, OfferKind kind);
  // The client's message boxes for the chat once this offer's dialog has
  // closed, each read and closed: what the first about this offer, or about
  // no offer at all, said (the client could not write its file); none when
  // there was none. Each about another offer goes to the watcher.
  std::optional<Text> ClientBoxAbout(const Offer& offer);
  // The longest whole name of the chat's offers of this run that the text
  // holds; empty when it names none.
  Text OfferNamedIn(HWnd chat, const Text& said) const;
  // The target goes into the offer's row before the dialog is confirmed:
  // once it is, the client writes the file whether or not this program lives
  // to record it. A dialog that then fails takes it out again (empty texts).
  void RecordTarget(const Offer& offer, const Text& path, const Text& file);
  // targetRecorded: the row already holds this target.
  void RecordAndWatch(const Offer& record, const Text& path, const Text& file, TargetBefore before,
                      TargetClaims::Claim claim, bool targetRecorded = false);
  // Counts a failed try of the offer and writes its reason into its row.
  // detail: what the client said, added to the reason.
  void ReportFailure(const Offer& offer, OfferFailure failure, const Text& detail = {});
  // The receive rules decline the offer its dialog showed: given up for good
  // in this run, with the reason, no reply.
  void Decline(const Offer& offer, const Text& reason);
  // Offers still waiting in this batch go back for the next scan; after an
  // error each counts one failed try, so a stage that keeps failing cannot
  // keep an offer for ever.
  void ReleaseUntried(bool afterError) noexcept;
  // Whether a target is in use by a transfer of this process still watched.
  bool InUse(const Text& path) const;

  std::shared_ptr<const SaveServices> services_;
  std::shared_ptr<const RunConfiguration> config_;  // the run this batch was found in
  std::vector<Offer> batch_;
  Text clientSaid_;  // the client's error box after the last dialog, for its reason
  // The last look for the batch road found every offer of the batch, and
  // others that joined since the walk.
  bool moreOffersShown_ = false;
  // The start reply names each new offer once its dialog has taken it, not
  // the whole batch before the first click.
  bool startReplyAtSave_ = false;
};

// The offer search's way into the save automation.
class SaveThreadStarter final : public ISaveStarter {
 public:
  explicit SaveThreadStarter(std::shared_ptr<const SaveServices> services) : services_(std::move(services)) {}
  void StartSave(std::vector<Offer> batch, std::function<void()> done) override;

 private:
  std::shared_ptr<const SaveServices> services_;
};

}  // namespace quorvel
