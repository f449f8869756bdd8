/*
 * Replaces the published configuration by copy and swap: each setter fills a copy of the current
 * one under the lock, then swaps the pointer, so snapshots handed out earlier stay unchanged.
 */
#include "core/records/SharedRecords.h"

#include "core/records/OfferLedger.h"

namespace quorvel {

void RunConfigurationHolder::SetApplication(const Text& appTitle, const Text& appData) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<RunConfiguration>(*current_);
  next->appTitle = appTitle;
  next->appData = appData;
  current_ = std::move(next);
}

void RunConfigurationHolder::PublishRun(const Text& folderTemplate, const Text& saveFile, const ReplySettings& reply,
                                        const ReceiveRules& rules) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<RunConfiguration>(*current_);
  next->folderTemplate = folderTemplate;
  next->saveName = saveFile;
  next->reply = reply;
  next->rules = rules;
  next->offers = std::make_shared<OfferLedger>(ticks_);
  // Null before the first run; replies are carried over before readers can reach the new ledger.
  if (current_->offers) next->offers->CarryRepliesFrom(*current_->offers);
  current_ = std::move(next);
}

}  // namespace quorvel
