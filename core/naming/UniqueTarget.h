#pragma once
// Targets that never replace anything: not what stands on disk, not the
// client's temporary file of a transfer, not what a running transfer of this
// process was given. The kind of target (file or folder) is what the client's
// dialog asks for, never guessed from a dot in the name.
#include <functional>

#include "platform/Platform.h"

namespace quorvel {

// Whether a path is given to a transfer that is still running (its target or
// the client's temporary file for it).
using TargetInUse = std::function<bool(const Text& path)>;

// A file target in folder for name (its file-name part, made safe by
// SafeOfferedName): folder + name, or numbered "a(1).txt", "README(1)", so
// that nothing stands and no running transfer writes at the target or at its
// temporary name, as file or as folder. Shortened inside the base so the
// target and its temporary name fit the dialog's path limit. Creates the
// folder. Empty when no name fits.
Text UniqueFileTarget(Platform& p, const Text& folder, const Text& name, const TargetInUse& inUse = {});

// The folder into which the client is to put an offered folder that it will
// create under offeredName: folder itself while folder + offeredName is free,
// otherwise a new numbered subfolder folder + offeredName + "(n)\" (created
// here). Creates folder. Empty when the folder the client creates would be
// longer than a folder may be.
Text UniqueFolderTarget(Platform& p, const Text& folder, const Text& offeredName, const TargetInUse& inUse = {});

// Whether the client writing path (and its temporary name) could replace
// anything: something stands at either, or a running transfer holds either.
bool FileTargetTaken(Platform& p, const Text& path, const TargetInUse& inUse);

}  // namespace quorvel
