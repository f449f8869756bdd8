#pragma once
// The receiving journal: every pause of receiving and its end, with the time,
// the cause and the offers the pause held back, so that a user who left the
// PC alone reads in the morning what happened overnight. A pause is a cause
// outside the offers (the storage folder, the disk, the receive log, the
// client, the system's sleep); while one holds, no offer is clicked for it
// and no try is counted, and the window and the tray tip say which causes
// hold (StatusText).
//
// Any thread may write to it; its lock guards a few statements and calls
// nothing. The listener runs after a change on the thread that made it,
// outside the lock; the main window uses it to post itself a refresh.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

enum class PauseCause {
  StorageFolder,  // the storage folder cannot be created or written
  DiskFull,       // the storage folder's disk is (nearly) full
  ReceiveLog,     // the receive log does not take rows
  ClientGone,     // no chat window of the client can be found
  SleepRefused,   // the system would not stay awake while receiving
};

// What the window, the tray tip and the record page call the cause.
Text PauseCauseText(PauseCause cause);

// An offer a pause held back: its row in the receive log (0: none) and its name.
struct HeldOffer {
  std::int32_t row = 0;
  Text name;
  bool operator==(const HeldOffer&) const = default;
};

struct JournalEntry {
  LocalTime time;
  PauseCause cause = PauseCause::StorageFolder;
  bool resumed = false;  // false: receiving paused; true: the cause passed
  Text detail;           // what was seen, for the user (a folder, an error text)
  // The offers held back while the pause lasted; on the pause's own entry
  // they are added as they are met, and its resume entry repeats them.
  std::vector<HeldOffer> offers;
  bool operator==(const JournalEntry&) const = default;
};

class ReceivingJournal {
 public:
  using TimeSource = std::function<LocalTime()>;
  static constexpr std::size_t kKeptEntries = 1000;

  // Entries are stamped with the time source's answer; none set: a zero time.
  void SetTimeSource(TimeSource now);
  void SetListener(std::function<void()> changed);

  // A pause of this cause begins. Nothing new while it already holds. True
  // when it began now.
  bool Pause(PauseCause cause, const Text& detail = {});
  // The cause passed. True when it held.
  bool Resume(PauseCause cause, const Text& detail = {});
  // An offer that the pause of this cause held back; each offer is noted once
  // per pause, and nothing is noted while the cause does not hold. True when
  // it was noted now.
  bool Held(PauseCause cause, const HeldOffer& offer);

  // While the pause of this cause holds, the words the status line gives it
  // now, when what is seen changed within one pause (the client went from
  // not running to running without a chat window); its journal entry keeps
  // the detail it began with. True when it holds.
  bool Reword(PauseCause cause, const Text& wording);
  // The status line's words for a pause that holds: its latest wording, else
  // the detail it began with, else the cause's text; empty when it does not
  // hold.
  Text Wording(PauseCause cause) const;

  bool Holds(PauseCause cause) const;
  // The causes that hold now, in the order they began.
  std::vector<PauseCause> Holding() const;
  // The texts of the causes that hold, joined by "，"; empty when none does.
  Text StatusText() const;
  // Oldest first; at most kKeptEntries, the oldest dropped first.
  std::vector<JournalEntry> Entries() const;

 private:
  void Changed();
  LocalTime Stamp() const;  // read outside the lock
  JournalEntry* OpenPause(PauseCause cause);  // lock held

  mutable std::mutex mutex_;
  TimeSource now_;
  std::function<void()> changed_;
  std::vector<JournalEntry> entries_;
  std::vector<PauseCause> holding_;
  std::map<PauseCause, Text> wording_;  // of the pauses that hold
};

}  // namespace quorvel
