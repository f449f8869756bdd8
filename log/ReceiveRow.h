#pragma once
// One row of the receive log (table RevFile), as read back.
#include <cstdint>

#include "platform/Types.h"

namespace quorvel {

struct ReceiveRow {
  std::int32_t id = 0;
  std::int32_t state = 0;  // 0 pending or never finished, 1 received
  Text date;               // "yyyy-MM-dd hh:nn:ss" local time
  Text qq;
  Text nick;
  Text path;
  Text name;
  Text file;
  // How the offer fared when it was not received at once (none: tried once,
  // or received): failed tries, whether it was given up, and the last reason.
  std::int32_t tries = 0;
  bool givenUp = false;
  Text reason{};
  bool operator==(const ReceiveRow&) const = default;
};

// What FindEarlierTarget found: ID 0 and an empty File when nothing matched.
struct EarlierTarget {
  std::int32_t id = 0;
  Text file;
  bool operator==(const EarlierTarget&) const = default;
};

}  // namespace quorvel
