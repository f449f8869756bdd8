/*
 * Decides whether a batch's storage folder can take files and turns that verdict into a pause or a
 * resume in the journal. StorageFolderProblem probes the disk, creating the folder if need be;
 * StorageFolderReady hands it the folder expanded from the first offer and acts on the result.
 */
#include "core/saving/StorageCheck.h"

#include "core/naming/NameTemplate.h"
#include "core/naming/PathText.h"
#include "core/records/OfferLedger.h"

namespace quorvel {

std::optional<PauseCause> StorageFolderProblem(IFileSystem& files, const Text& folder) {
  if (!IsAbsoluteFolder(folder)) return std::nullopt;
  if (!files.DirectoryExists(folder) && !files.ForceDirectories(folder)) return PauseCause::StorageFolder;
  // An unknown free size does not count as full; the write test below then decides.
  if (const auto free = files.FreeBytes(folder); free && *free < kStorageFloorBytes) return PauseCause::DiskFull;
  if (!files.CanWriteIn(folder)) return PauseCause::StorageFolder;
  return std::nullopt;
}

bool StorageFolderReady(Platform& p, ReceivingJournal& journal, ITargetLog* log,
                        const std::vector<Offer>& batch) {
  if (batch.empty()) return true;
  const Text folder = ExpandNameTemplate(p, batch.front().targetFolder, batch.front());
  const auto problem = StorageFolderProblem(p.files, folder);
  // A full disk, for example, still ends a StorageFolder pause, since that check got past the
  // folder's creation.
  for (const PauseCause cause : {PauseCause::StorageFolder, PauseCause::DiskFull})
    if (problem != cause) journal.Resume(cause, folder);
  if (!problem) return true;
  journal.Pause(*problem, folder);
  for (const Offer& offer : batch) {
    if (!journal.Held(*problem, {offer.id, offer.offeredName}) || !log || offer.id == 0) continue;
    // The reason without a try: the offer is not given up, its tries stand.
    log->RecordFailure(offer.id, offer.ticket ? offer.ticket->Tries() : 0, false, PauseCauseText(*problem));
  }
  return false;
}

}  // namespace quorvel
