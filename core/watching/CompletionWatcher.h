#pragma once
// The completion watcher: one thread watches every saved file until the
// client has finished writing it, marks its row received, answers the sender
// and has the main window refresh its records. Each look at a chat window is
// one walk of its tree that decides all of its transfers, so many files at
// once cost the client no more walks than one.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/records/SharedRecords.h"
#include "core/watching/SaveServices.h"
#include "core/watching/TargetArrival.h"

namespace quorvel {

// The client opens the target only a moment after its dialog closed.
inline constexpr std::int32_t kWatchSettleMs = 1000;
// Between two looks at a chat while it still shows transfers: each look walks
// the chat window's accessible tree (a folder's transfer is looked at more
// often: it has no temporary file to wait on).
inline constexpr std::uint32_t kWatchFilePollMs = 3000;
inline constexpr std::uint32_t kWatchFolderPollMs = 1000;
// Once the chat no longer lists a transfer (it ended, or the chat window was
// closed), its temporary file, or its folder, is given this long after it
// last grew; a folder of which nothing stands gets one more look. A file
// named like the client's temporary files that stood still this long is no
// longer written: inside a folder it is the sender's own file, and a file
// offered under such a name is whole.
inline constexpr std::uint32_t kWatchTempGraceMs = 3000;
// A folder whose chat window was closed, or can no longer be read, cannot say
// whether the client still fills it: it counts once nothing in it has changed
// for this long. The client writes a folder's files one after another, each
// through its temporary file, and sets up the next file with the sender
// between two of them: QQ.exe spreads a folder's files evenly over the
// transfer and leaves half of each file's share of it with no temporary file
// standing (a second for three files over six seconds), and a slow sender may
// stretch that gap to a few seconds. Ten seconds outlasts such a gap several
// times over and still counts a finished folder soon after the client ends.
inline constexpr std::uint32_t kWatchClosedChatFolderQuietMs = 10000;
// At most so many of the client's error boxes are read and closed for a chat
// in one look: each failed file may show its own, and one that does not close
// must not hold the watcher.
inline constexpr int kWatchBoxesPerLook = 8;
inline constexpr std::int32_t kWatchStepMs = 100;
// A transfer the client keeps listing, or whose temporary file still stands
// once the chat lists it no more (a merged chat window shows another
// contact's tab), while nothing at its target grows for this long (a sender gone for good, a transfer the client forgot) is given
// up, and its target freed for other offers. An hour: a slow sender's file
// still grows within minutes, and the client's own stalled transfers never
// come back by themselves.
inline constexpr std::uint32_t kWatchStalledLimitMs = 60u * 60u * 1000u;

class CompletionWatcher {
 public:
  // Hands record.saveName to the watcher, starting its thread when none runs.
  // before is what stood at that path just before the save was confirmed;
  // only something new or changed there counts as the received file. claim
  // keeps the target from being given out again until the watch is over.
  static void Create(std::shared_ptr<const SaveServices> services, std::shared_ptr<const RunConfiguration> config,
                     const Offer& record, TargetBefore before, TargetClaims::Claim claim = {});

  explicit CompletionWatcher(std::shared_ptr<const SaveServices> services) : services_(std::move(services)) {}

  // The thread body: runs until no transfer is left; nothing escapes it.
  void Execute() noexcept;

  // Expands one completion or failure reply for a file and sends it; false
  // when the chat did not take it.
  bool SendWatchReply(HWnd window, const Text& tmpl, const Text& nick, const Text& revFile);
  static bool OutcomeReplyDue(const Offer& record);
  // Whether the offer's chat window still shows its contact: a merged window
  // shows one contact's tab at a time, its title naming that contact.
  bool ChatShowsSender(const Offer& record);

 private:
  enum class Phase { Settling, Listed, Unlisted };
  enum class Outcome { Received, Failed, Stalled, RefusedByClient };
  struct Transfer {
    WatchedTransfer watched;
    bool folder = false;
    bool kindKnown = false;  // the dialog told the kind; else what stands at the target tells it
    Phase phase = Phase::Settling;
    std::uint32_t since = 0;  // Settling: handed over; Listed: last growth; Unlisted: last growth since unlisted
    std::uint32_t grewAt = 0;  // last growth, listed or not: what the stall limit counts from
    // Unlisted by a chat window that was closed or could not be read: the
    // client may still go on with it.
    bool blind = false;
    std::optional<FileInfo> growth;          // a file's temporary file as last seen
    std::optional<FolderContent> folderSeen;  // a folder's content as last seen
    bool done = false;               // decided, or ended undecided: leaves the list
    Text clientSaid;                 // the client's error box, for RefusedByClient
  };
  struct Chat {
    std::optional<std::uint32_t> lastLook;
  };

  void Round();
  // What the transfer's target or temporary file shows now; true when it grew
  // since the last look.
  bool Grew(Transfer& t);
  // A transfer whose kind the dialog did not tell (a batch's, a resumed one)
  // takes the kind of what stands at its target.
  void FollowKind(Transfer& t);
  // A whole file at the target while the chat still lists the transfer: the
  // client renames a file into place once it is whole. Never a folder, which
  // the client creates first and fills afterwards, nor a file named as the
  // client's temporary file, which stands while it is written.
  bool ArrivedWhileListed(const Transfer& t);
  void DecideUnlisted(Transfer& t, std::uint32_t now);
  // The boxes the save stage read while saving another offer of a chat: each
  // decides the transfer it names; one naming none is done with.
  void TakeNotedBoxes();
  // Reads and closes every error box the client shows for the chat, each
  // deciding the transfer it names, or the chat's only transfer when it names
  // none and nothing of that one was written; else none.
  void LookForClientBoxes(HWnd chat);
  // Decides the transfer the client's box was about, unless its file stands
  // whole at its target: then the box was about another offer of that name.
  void RefusedByClient(Transfer& t, Text said);
  // The undecided transfer of the chat whose whole offered name the box's
  // text holds (the longest such name); none when it names none.
  // readAt: when the save stage read the box; only a transfer handed over
  // by then can be what it is about.
  Transfer* TransferNamedIn(HWnd chat, const Text& said, std::optional<std::uint32_t> readAt = std::nullopt);
  // Whether the text names an offer the run knows in the chat, watched or not.
  bool NamesAnOfferOf(HWnd chat, const Text& said);
  // Whether the save stage has offers of the chat in hand.
  bool SaveStageIn(HWnd chat);
  // Whether anything of the transfer stands on disk now; nothing is noted.
  bool WroteAnything(const Transfer& t);
  // Keeps a listed transfer, giving it up when nothing grew for too long.
  void KeepListed(Transfer& t, std::uint32_t now);
  bool ChatReadable(HWnd chat);
  void LookAtChat(HWnd chat, const std::vector<Transfer*>& listed, std::uint32_t now);
  void Decide(Transfer& t, Outcome outcome) noexcept;
  // Types the outcome reply into the offer's chat when it shows the offer's
  // contact and the offer has not had its reply; notes on the row one not sent.
  void Answer(const Offer& record, const Text& tmpl, ITargetLog* log);
  void RefreshRecords();
  std::uint32_t Now();

  std::shared_ptr<const SaveServices> services_;
  std::vector<Transfer> transfers_;
  std::map<HWnd, Chat> chats_;
  bool decidedThisRound_ = false;
};

}  // namespace quorvel
