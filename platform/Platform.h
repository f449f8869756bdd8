#pragma once
// Everything the portable layers may ask of the operating system, in one
// object passed by reference. No portable code reaches the system otherwise.
#include "platform/IAccessibility.h"
#include "platform/IClock.h"
#include "platform/IDesktop.h"
#include "platform/IFileSystem.h"
#include "platform/IInput.h"
#include "platform/INotices.h"
#include "platform/IProcesses.h"
#include "platform/IRegistry.h"
#include "platform/IShell.h"
#include "platform/IThreads.h"

namespace qv {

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
};

}  // namespace qv
