#pragma once
// What the offer search needs of the receive log: one new row per "另存为"
// offer, the earlier row that a "继续接收" offer resumes, and the end of an
// offer the user's receive rules decline. Wired at start-up
// to the program's receive log, which keeps a failing statement for when the
// log answers again (log/QueuedLogPorts.h): a new row may then have a
// provisional ID below 0. A log that raises ends the offer search's run.
#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace quorvel {

// The newest earlier row for a file: ID 0 and an empty File when none.
struct EarlierOffer {
  std::int32_t id = 0;
  Text file;
  bool operator==(const EarlierOffer&) const = default;
};

class IOfferLog {
 public:
  virtual ~IOfferLog() = default;
  virtual bool IsOpen() = 0;
  // A new row in State 0, stamped with the current local time; its ID.
  virtual std::int32_t InsertOffer(const Text& qq, const Text& nick, const Text& name) = 0;
  // The same, stamped with the moment the offer was found: a log that keeps
  // the statement for later (its file held by another program) writes that
  // moment, not the one it got to write it. A log that writes at once may
  // stamp its own.
  virtual std::int32_t InsertOfferAt(const Text& qq, const Text& nick, const Text& name, const LocalTime& foundAt) {
    (void)foundAt;
    return InsertOffer(qq, nick, name);
  }
  // The rows a "继续接收" of this chat may resume: not received, with a
  // target, of this QQ, nick and name; newest first, at most limit.
  virtual std::vector<EarlierOffer> FindUnfinishedTargets(const Text& qq, const Text& nick, const Text& name,
                                                          int limit) = 0;
  // The row's offer ends without a click: given up, and why, for the user to
  // read. The same statement as the save stage's failed tries.
  virtual void RecordFailure(std::int32_t id, int tries, bool givenUp, const Text& reason) = 0;
};

}  // namespace quorvel
