#pragma once
// Stand-ins for the parts of the system a Platform was put together without
// (a test that builds one of its own seams, a tool): no mark of origin is
// written and no secret is wrapped, and each says so to its caller.
#include "platform/IDataProtection.h"
#include "platform/IFileOrigin.h"
#include "platform/ISystemPower.h"

namespace quorvel {

IFileOrigin& NoFileOrigin();
IDataProtection& NoDataProtection();
// Every request refused.
ISystemPower& NoSystemPower();

}  // namespace quorvel
