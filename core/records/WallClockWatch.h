#pragma once
// Tells when the wall clock was set (a time sync, a daylight-saving change, a
// wrong BIOS clock put right) by comparing how far it moved with how far the
// tick count did between two looks. What is timed runs on the tick count; only
// what was written as a time of day must be told again.
#include <cstdint>
#include <optional>

#include "platform/Types.h"

namespace quorvel {

// Milliseconds since 1970 of a local time, its calendar taken as is.
std::int64_t LocalTimeMs(const LocalTime& t);

class WallClockWatch {
 public:
  // How far apart the two may drift between looks before it counts as set:
  // a timer late by a busy PC moves both alike.
  static constexpr std::int64_t kToleranceMs = 60 * 1000;
  // One look; true when the wall clock was set since the last one.
  bool Moved(std::uint32_t tick, const LocalTime& now);

 private:
  struct Look {
    std::uint32_t tick = 0;
    std::int64_t wallMs = 0;
  };
  std::optional<Look> last_;
};

}  // namespace quorvel
