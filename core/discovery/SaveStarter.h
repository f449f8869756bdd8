#pragma once
// Where the offer search hands a batch over: the save automation, wired at
// start-up, so the search does not include the save unit.
#include <functional>
#include <vector>

#include "core/records/SharedRecords.h"

namespace quorvel {

class ISaveStarter {
 public:
  virtual ~ISaveStarter() = default;
  // Starts one save-automation thread that owns the batch from now on. done
  // runs once, when that thread ends, on whichever thread it ends on; it stays
  // safe to call after the caller has stopped waiting for it.
  virtual void StartSave(std::vector<Offer> batch, std::function<void()> done) = 0;
};

}  // namespace quorvel
