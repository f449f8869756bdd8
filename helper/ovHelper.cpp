// Kept for the program's hook interface; the library itself does nothing.
// The names are exported undecorated through ovHelper.def.
#define OVHELPER_BUILDING
#include "ovHelper.h"

extern "C" {

void StartHook(std::uint32_t) {}

void EndHook() {}

}
