#pragma once
// One running instance per logon session: the instance that owns the mutex
// "IQuorvel" is the running one, and a later start hands over to it.
namespace quorvel {

// Creates or opens the mutex and tries to own it without waiting. False only
// when another process owns it; any failure lets this start run.
bool ClaimSingleInstance();

// Asks the running instance's main window to show itself. Goes nowhere when
// that window does not exist yet.
void ActivateRunningInstance();

}  // namespace quorvel
