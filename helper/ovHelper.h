#pragma once
// The program's hook interface: StartHook when receiving is switched on, with
// the program's own process id; EndHook when it is switched off. Results are
// not used and nothing else depends on what the library does.
#include <cstdint>

#ifdef OVHELPER_BUILDING
#define OVHELPER_API
#else
#define OVHELPER_API __declspec(dllimport)
#endif

extern "C" {
OVHELPER_API void StartHook(std::uint32_t processId);
OVHELPER_API void EndHook();
}
