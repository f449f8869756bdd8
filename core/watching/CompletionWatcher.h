#pragma once
// The completion watcher: one thread per saved file waits until the client has
// finished writing it, marks its row received, answers the sender and has the
// main window refresh its records.
#include <cstdint>
#include <memory>

#include "core/records/SharedRecords.h"
#include "core/watching/SaveServices.h"
#include "core/watching/TargetArrival.h"

namespace qv {

// The client opens the target only a moment after its dialog closed.
inline constexpr std::int32_t kWatchSettleMs = 1000;
// Between two looks while the client still shows the transfer: each look walks
// the chat window's accessible tree.
inline constexpr std::int32_t kWatchFilePollMs = 3000;
inline constexpr std::int32_t kWatchFolderPollMs = 1000;
// Grace for the client's temporary file once the transfer is no longer shown.
inline constexpr std::int32_t kWatchTempStepMs = 100;
inline constexpr int kWatchTempSteps = 30;

class TWathFileThread {
 public:
  // Starts watching record.SaveFile on a worker thread that ends by itself.
  // before is what stood at that path just before the save was confirmed;
  // only something new or changed there counts as the received file. claim
  // keeps the target from being given out again until the watch is over.
  static void Create(std::shared_ptr<const SaveServices> services, std::shared_ptr<const TGlobalConfig> config,
                     const TSaveFile& record, TargetBefore before, TargetClaims::Claim claim = {});

  TWathFileThread(std::shared_ptr<const SaveServices> services, std::shared_ptr<const TGlobalConfig> config,
                  const TSaveFile& record, TargetBefore before, TargetClaims::Claim claim = {})
      : services_(std::move(services)),
        config_(std::move(config)),
        RevFile(record),
        before_(std::move(before)),
        claim_(std::move(claim)) {}

  // The thread body; nothing escapes it.
  void Execute() noexcept;

  // Expands one completion or failure reply for this file and sends it;
  // false when the chat did not take it.
  bool SendWatchReply(HWnd window, const Text& tmpl, const Text& nick, const Text& revFile);

 private:
  void Watch();
  void WaitForFile();
  void WaitForFolder();
  bool Arrived();
  bool ClientShowsTransfer();
  void RefreshRecords();

  std::shared_ptr<const SaveServices> services_;
  std::shared_ptr<const TGlobalConfig> config_;
  TSaveFile RevFile;  // the watcher's own copy of the offer
  TargetBefore before_;
  TargetClaims::Claim claim_;
};

}  // namespace qv
