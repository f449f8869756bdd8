#pragma once
// Whether a received file really arrived. A name in the target folder may
// already hold an older file (a resumed transfer's earlier target, or anything
// put there by hand); that file must not count as the one the client was told
// to save. So the watcher compares the target with what stood there just
// before the client was told to save, not merely with "something exists".
#include <cstdint>
#include <optional>

#include "platform/IFileSystem.h"
#include "platform/Platform.h"

namespace quorvel {

// What stood at a target before the save was confirmed; none: nothing did.
using TargetBefore = std::optional<FileInfo>;

TargetBefore ReadTargetBefore(Platform& p, const Text& target);

// Something stands at the target now, and either nothing stood there before
// or it is no longer the same entry (other kind, size or last-write time).
bool TargetArrived(const TargetBefore& before, const std::optional<FileInfo>& now);

// What a received folder holds so far, counted through its subfolders: the
// client creates the folder first and fills it while the transfer runs.
struct FolderContent {
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  std::int64_t latestWrite = 0;
  // A file named as the client names its temporary files stands in it: the
  // client's transfer in progress while it grows, else the sender's own file
  // (an editor's lock file, a cache.tmp); only a later look tells which.
  bool writing = false;
  bool operator==(const FolderContent&) const = default;
};

// None when no folder stands at the path.
std::optional<FolderContent> ReadFolderContent(Platform& p, const Text& folder);

}  // namespace quorvel
