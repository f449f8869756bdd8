#include "core/records/SharedRecords.h"

#include "core/records/OfferLedger.h"

namespace qv {

void GlobalConfigHolder::SetApplication(const Text& appTitle, const Text& appData) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<TGlobalConfig>(*current_);
  next->AppTitle = appTitle;
  next->AppData = appData;
  current_ = std::move(next);
}

void GlobalConfigHolder::PublishRun(const Text& savePath, const Text& saveFile, const TReply& reply) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<TGlobalConfig>(*current_);
  next->SavePath = savePath;
  next->SaveFile = saveFile;
  next->Reply = reply;
  next->Offers = std::make_shared<OfferLedger>(ticks_);
  current_ = std::move(next);
}

}  // namespace qv
