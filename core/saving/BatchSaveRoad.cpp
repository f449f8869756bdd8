// The road of six or more offers: one folder dialog, opened from the chat
// window's corner, into which the client saves every file under its offered
// name.
#include <optional>

#include "core/client/ClientDialogs.h"
#include "core/naming/PathText.h"
#include "core/naming/TargetClaims.h"
#include "core/saving/DialogFilling.h"
#include "core/saving/SaveAutomationThread.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"

namespace qv {

void TSaveFileThread::SaveBatchToFolder(std::vector<TSaveFile>& batch) {
  Platform& p = services_->platform;
  if (batch.empty()) return;
  TSaveFile& first = batch.front();

  // Every offer of this road shares the one dialog's fate.
  std::optional<Text> recorded;  // the folder whose targets are in the rows
  const auto failAll = [&](OfferFailure failure) {
    for (const auto& offer : batch) {
      if (offer.Action == qq::kActionContinue) continue;
      if (recorded) RecordTarget(offer, {}, {});
      ReportFailure(offer, failure);
    }
  };

  std::uint32_t start = p.clock.GetTickCount();
  HWnd dialog = 0;
  while (dialog == 0) {
    if (ElapsedSince(p, start) > kDialogAppearLimitMs) return failAll(OfferFailure::DialogNotOpened);
    DelayWithMessages(p, kDialogPollMs);
    dialog = FindClientDialog(p, first.txHwd, ClientDialogKind::BrowseFolder);
  }
  DialogCloser closer(p, dialog);

  // Resumed offers are the client's own business on this road.
  std::vector<Text> names;
  for (const auto& offer : batch)
    if (offer.Action != qq::kActionContinue) names.push_back(offer.RevFile);
  std::vector<TargetBefore> before(batch.size());
  std::vector<TargetClaims::Claim> claims(batch.size());
  const auto noteBefore = [&](const TSaveFile& decided) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (batch[i].Action == qq::kActionContinue) continue;
      before[i] = ReadTargetBefore(p, decided.SavePath + batch[i].RevFile);
      claims[i] = ClaimArrival(*services_->claims, decided.SavePath + batch[i].RevFile);
      RecordTarget(batch[i], FolderOf(decided.SavePath + batch[i].RevFile), decided.SavePath + batch[i].RevFile);
    }
    recorded = decided.SavePath;
  };
  first.SaveHandle = 0;
  first.EditHandle = 0;
  DialogFill fill{p,        *config_, first, noteBefore, std::move(names), [this](const Text& path) { return InUse(path); },
                  OfferKind::Unknown, {}};

  start = p.clock.GetTickCount();
  while (p.desktop.IsWindow(dialog)) {
    for (HWnd child : p.desktop.EnumChildWindows(dialog))
      if (!EnumBatchDialogChild(child, fill)) break;
    if (fill.failure) return failAll(*fill.failure);
    if (ElapsedSince(p, start) > kDialogFillLimitMs)
      return failAll(fill.targetChosen ? OfferFailure::NotConfirmed : OfferFailure::NoNameBox);
    DelayWithMessages(p, kDialogPollMs);
  }
  if (first.EditHandle == 0 || IsBlank(first.SaveFile)) return failAll(OfferFailure::DialogClosed);

  const Text folder = first.SavePath;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    TSaveFile& offer = batch[i];
    if (offer.Action == qq::kActionContinue) continue;  // watched since its click
    offer.SavePath = folder;
    offer.SaveFile = folder + offer.RevFile;
    RecordAndWatch(offer, FolderOf(offer.SaveFile), offer.SaveFile, before[i], std::move(claims[i]),
                   recorded == folder);
  }
}

}  // namespace qv
