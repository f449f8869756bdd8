#pragma once
// One row of the receive log (table RevFile), as read back.
#include <cstdint>

#include "platform/Types.h"

namespace qv {

struct ReceiveRow {
  std::int32_t ID = 0;
  std::int32_t State = 0;  // 0 pending or never finished, 1 received
  Text iDate;              // "yyyy-MM-dd hh:nn:ss" local time
  Text QQ;
  Text Nick;
  Text Path;
  Text Name;
  Text File;
  // How the offer fared when it was not received at once (none: tried once,
  // or received): failed tries, whether it was given up, and the last reason.
  std::int32_t Tries = 0;
  bool GivenUp = false;
  Text Reason{};
  bool operator==(const ReceiveRow&) const = default;
};

// What FindEarlierTarget found: ID 0 and an empty File when nothing matched.
struct EarlierTarget {
  std::int32_t ID = 0;
  Text File;
  bool operator==(const EarlierTarget&) const = default;
};

}  // namespace qv
