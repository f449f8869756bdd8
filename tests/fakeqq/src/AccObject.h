#pragma once
// The accessible objects the client serves on WM_GETOBJECT. They live in the
// multithreaded apartment: calls from other processes arrive on COM's worker
// threads, so a slow or hung call never stalls the client's windows.
#include <windows.h>
#include <oleacc.h>

#include <memory>

#include "Model.h"

namespace fakeqq {

// A new object for the element, with one reference owned by the caller.
IAccessible* NewAccObject(std::shared_ptr<Node> node);

// Delays or blocks a served call as the scenario's faults ask.
void ApplyAccFault();

}  // namespace fakeqq
