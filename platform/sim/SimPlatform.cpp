#include "platform/sim/SimPlatform.h"

namespace quorvel::sim {

SimPlatform::SimPlatform(LocalTime start, std::uint32_t startTick)
    : clock(start, startTick),
      platform_{desktop, desktop, clock, accessibility, processes, files,
                registry, shell, notices, threads, fileOrigin, dataProtection, power} {
  // The test thread plays the program's main thread: its queued window
  // messages are what a wait wakes for and what dispatching delivers.
  clock.SetMessageHooks([this] { return desktop.HasQueuedMessages(); }, [this] { desktop.PumpMessages(); });
  // File times in 100 ns units since 1601, from the virtual calendar.
  files.SetTimeSource([this] {
    constexpr std::int64_t kUnixTo1601Ms = 11644473600000;
    return (LocalTimeToUnixMs(clock.Now()) + kUnixTo1601Ms) * 10000;
  });
}

}  // namespace quorvel::sim
