#pragma once
// Everything the portable layers may ask of the operating system, in one
// object passed by reference. No portable code reaches the system otherwise.
#include "platform/IAccessibility.h"
#include "platform/IClock.h"
#include "platform/IDataProtection.h"
#include "platform/IDesktop.h"
#include "platform/IFileOrigin.h"
#include "platform/IFileSystem.h"
#include "platform/IInput.h"
#include "platform/INotices.h"
#include "platform/IProcesses.h"
#include "platform/IRegistry.h"
#include "platform/IShell.h"
#include "platform/ISystemPower.h"
#include "platform/IThreads.h"
#include "platform/Unavailable.h"

namespace quorvel {

struct Platform {
  IDesktop& desktop;
  IInput& input;
  IClock& clock;
  IAccessibility& accessibility;
  IProcesses& processes;
  IFileSystem& files;
  IRegistry& registry;
  IShell& shell;
  INotices& notices;
  IThreads& threads;
  // Put together without them, a Platform marks nothing and wraps nothing.
  IFileOrigin& fileOrigin = NoFileOrigin();
  IDataProtection& dataProtection = NoDataProtection();
  ISystemPower& power = NoSystemPower();
};

}  // namespace quorvel
