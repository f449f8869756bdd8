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
// last grew; a folder of which nothing stands gets one more look.
inline constexpr std::uint32_t kWatchTempGraceMs = 3000;
inline constexpr std::int32_t kWatchStepMs = 100;
// A transfer the client keeps listing while nothing at its target grows for
// this long (a sender gone for good, a transfer the client forgot) is given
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

 private:
  enum class Phase { Settling, Listed, Unlisted };
  enum class Outcome { Received, Failed, Stalled, RefusedByClient };
  struct Transfer {
    WatchedTransfer watched;
    bool folder = false;
    Phase phase = Phase::Settling;
    std::uint32_t since = 0;  // Settling: handed over; Listed: last growth; Unlisted: last growth since unlisted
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
  bool ArrivedNow(const Transfer& t);
  // Whether the client showed an error box for the chat while nothing of the
  // transfer stands (it could not write the target): the box is closed and
  // the transfer decided with what it said. A box that names another
  // transfer of the chat, and not this one, is that transfer's: it is decided
  // instead, and this one is watched on.
  bool RefusedByClient(Transfer& t);
  // The undecided transfer of the chat whose offered name the box's text
  // holds (the longest such name); none when it names none.
  Transfer* TransferNamedIn(HWnd chat, const Text& said);
  // Whether anything of the transfer stands on disk now; nothing is noted.
  bool WroteAnything(const Transfer& t);
  void LookAtChat(HWnd chat, std::vector<Transfer*>& transfers, std::uint32_t now);
  void Decide(Transfer& t, Outcome outcome) noexcept;
  void RefreshRecords();
  std::uint32_t Now();

  std::shared_ptr<const SaveServices> services_;
  std::vector<Transfer> transfers_;
  std::map<HWnd, Chat> chats_;
  bool decidedThisRound_ = false;
};

}  // namespace quorvel
