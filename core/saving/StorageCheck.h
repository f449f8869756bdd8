#pragma once
// The storage folder, checked before an offer is clicked. A click the client
// cannot save costs the offer: the client fails the transfer at once, shows
// its error on a screen nobody watches and may drop the offer from the chat.
// So while the folder cannot be made or written, or its disk is nearly full,
// nothing is clicked and no try is counted: receiving pauses with its cause
// in the journal, each offer held back says why in its row, and a later scan
// that finds the folder fit again goes on by itself.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/ReceivingJournal.h"
#include "core/records/SharedRecords.h"
#include "core/watching/TargetLog.h"
#include "platform/Platform.h"

namespace quorvel {

// The free space below which receiving pauses. The offer walk reads no sizes
// from the chat, so one floor stands for every offer: room for a usual file,
// and a margin so that a disk that fills up is met before the client fails.
inline constexpr std::uint64_t kStorageFloorBytes = std::uint64_t{64} << 20;

// Why this folder cannot take a file now, or none; the folder is created when
// missing. A folder that is not a full path is not judged here (the dialog's
// filling gives such an offer up).
std::optional<PauseCause> StorageFolderProblem(IFileSystem& files, const Text& folder);

// The check for one batch, before anything is typed or clicked: the folder
// its first offer's template names today. A problem pauses receiving for its
// cause and writes the cause into the row of each offer held back (once per
// pause; no try is counted); a fit folder ends both storage pauses. True when
// the batch may be clicked.
bool StorageFolderReady(Platform& p, ReceivingJournal& journal, ITargetLog* log,
                        const std::vector<Offer>& batch);

}  // namespace quorvel
