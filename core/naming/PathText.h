#pragma once
// How the save stage takes Windows paths and offered names apart. An extension
// is the text from the last dot on, when that dot comes after the last
// backslash and the last colon.
#include "platform/Types.h"

namespace quorvel {

bool HasExtension(const Text& path);
Text WithoutExtension(const Text& path);
// The path up to its last backslash, without that backslash unless it directly
// follows a drive colon ("D:\a.txt" gives "D:\").
Text FolderOf(const Text& path);
// The name the client writes a file under while it arrives: the target with
// its extension replaced by ".tmp" ("D:\a.tar.gz" gives "D:\a.tar.tmp").
Text TransferTempName(const Text& target);
// A folder named from a drive root ("D:\") or a share ("\\host\share\"):
// what a dialog takes as the same place whatever folder it shows.
bool IsAbsoluteFolder(const Text& folder);
// Empty once blanks and control characters are trimmed from both ends.
bool IsBlank(const Text& text);

}  // namespace quorvel
