#pragma once
// The whole simulated system, wired together and exposed as one Platform.
#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimCodePage.h"
#include "platform/sim/SimDataProtection.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimFileOrigin.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimSystem.h"

namespace quorvel::sim {

class SimPlatform {
 public:
  explicit SimPlatform(LocalTime start = {2026, 12, 15, 9, 0, 0, 0, 2}, std::uint32_t startTick = 1000);
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  Platform& AsPlatform() { return platform_; }
  operator Platform&() { return platform_; }

  SimClock clock;
  SimDesktop desktop{clock};
  SimAccessibility accessibility;
  SimProcesses processes;
  SimFileSystem files;
  SimRegistry registry;
  SimShell shell;
  SimNotices notices;
  SimThreads threads;
  SimFileOrigin fileOrigin{files};
  SimDataProtection dataProtection;
  SimSystemPower power;
  // Not part of Platform: only the program's own files are written in it.
  SimCodePage codePage;

 private:
  Platform platform_;
};

}  // namespace quorvel::sim
