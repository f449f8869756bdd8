#pragma once
// Rows an earlier run wrote for offers it never got to save: the program was
// ended between finding an offer and clicking it, or the client ended before
// this run saved them. The client still shows such an offer (after its
// restart, in new windows), so this run finds it again; it takes the row
// written then instead of adding a second one, and the offer keeps one row.
//
// A kept row is the same offer's only when it comes from the same client
// account (QQ number) and chat (nick) under the same name, within the day
// after the row's date, counted when the row is taken; and only while no
// offer of this run holds it: a client that keeps running (another account
// logged out) still shows offers with their rows, and a second offer of the
// same name there must get a row of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

// Whether a row stamped iDate ("yyyy-MM-dd hh:nn:ss", local time) is recent
// enough to be taken over: written within the day before now. An older row
// belongs to an offer of another day; a new offer of the same name gets a row
// stamped with its own date.
bool RecentEnoughToTakeOver(const Text& rowDate, const LocalTime& now);

class UnsavedOfferRows {
 public:
  // Whether the offer that took or wrote a row still holds it: its chat
  // window stands, or a save batch or a watcher still has it. Called under
  // this object's lock: it must not call back into it.
  using Holder = std::function<bool()>;

  // A row kept for its offer; rowDate is its iDate.
  void Add(std::int32_t id, const Text& qq, const Text& nick, const Text& name, const Text& rowDate);
  // The oldest row kept for this offer that is recent enough at now and that
  // no offer of this run holds, handed out once (the offer then Holds it); 0
  // when none is. Rows too old for now are dropped.
  std::int32_t Take(const Text& qq, const Text& nick, const Text& name, const LocalTime& now);
  // An offer of this run uses row id (one it took, wrote, or resumes): no
  // other offer takes it while holder says so.
  void Hold(std::int32_t id, Holder holder);
  // Only holder holds row id from now on: the offer that held it before
  // gives it over (a declined offer keeps its row for its next run).
  void HoldOnly(std::int32_t id, Holder holder);
  // Whether an offer of this run has taken or used row id at any time.
  bool UsedThisRun(std::int32_t id);
  // Row id was decided otherwise (its file came, or it was given up): no
  // offer takes it from now on. False when an offer of this run has it
  // already, and the row is that offer's to decide.
  bool Withdraw(std::int32_t id);
  // Row id of an earlier run is watched as left behind: whether an offer of
  // this run used it will be asked (UsedThisRun, Withdraw).
  void Watched(std::int32_t id);
  // What it keeps: rows kept, their holders and the rows used in this run.
  std::size_t Size();

 private:
  struct Kept {
    std::int32_t id = 0;
    Text date;
  };
  bool HeldLocked(std::int32_t id);  // lock_ held
  using Key = std::tuple<Text, Text, Text>;
  std::mutex lock_;
  std::map<Key, std::vector<Kept>> rows_;  // by ID, oldest first
  std::multimap<std::int32_t, Holder> holders_;
  static constexpr int kHolderSweepEvery = 64;
  int holdsSinceSweep_ = 0;
  // Used by an offer of this run, of the rows known_: only of those is it asked.
  std::set<std::int32_t> used_;
  // Rows kept (their iDate, forgotten a day after it) or watched (no date).
  std::map<std::int32_t, Text> known_;
  void NoteUsed(std::int32_t id);  // lock_ held
  void Forget(const LocalTime& now);  // lock_ held: what no offer can take any more
};

}  // namespace quorvel
