#pragma once
// Where a batch of offers may be saved without replacing anything. On the
// batch road the client writes every file under its offered name into the one
// folder it is given and would replace a file of the same name.
#include <vector>

#include "core/naming/UniqueTarget.h"
#include "platform/Platform.h"

namespace quorvel {

// folder itself when none of names (nor the client's temporary name for it)
// stands in it yet, as file or folder, or is in use by a running transfer;
// otherwise the first new numbered subfolder folder + "(n)\" (n = 1, 2, ...)
// that does not exist, created here, so nothing in it can be replaced.
Text BatchFolderFreeOf(Platform& p, const Text& folder, const std::vector<Text>& names,
                       const TargetInUse& inUse = {});

// Whether the batch road may take these offers: the client names their files
// itself, so only when each offered name is safe as it stands, fits the path
// limit in the folder or a numbered subfolder of it, and meets no other name
// of the batch there, as a file or as the temporary file it arrives in.
bool BatchRoadTakes(const Text& folder, const std::vector<Text>& names);

}  // namespace quorvel
