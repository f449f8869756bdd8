// The road of six or more offers: one folder dialog, opened from the chat
// window's corner, into which the client saves every file under its offered
// name.
#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "core/client/ClientDialogs.h"
#include "core/naming/PathText.h"
#include "core/naming/TargetClaims.h"
#include "core/saving/DialogFilling.h"
#include "core/saving/SaveAutomationThread.h"
#include "platform/Primitives.h"
#include "platform/QQClient.h"

namespace quorvel {

bool SaveAutomationThread::SaveBatchToFolder(std::vector<Offer>& batch) {
  Platform& p = services_->platform;
  if (batch.empty()) return true;
  Offer& first = batch.front();

  // Every offer of this road shares the one dialog's fate.
  std::optional<Text> recorded;  // the folder whose targets are in the rows
  const auto takeTargetsBack = [&] {
    if (recorded)
      for (const auto& offer : batch)
        if (offer.action != qq::kActionContinue) RecordTarget(offer, {}, {});
  };
  const auto failAll = [&](OfferFailure failure) {
    takeTargetsBack();
    for (const auto& offer : batch)
      if (offer.action != qq::kActionContinue) ReportFailure(offer, failure);
    return true;
  };

  std::uint32_t start = p.clock.GetTickCount();
  HWnd dialog = 0;
  while (dialog == 0) {
    if (ElapsedSince(p, start) > kDialogAppearLimitMs) return failAll(OfferFailure::DialogNotOpened);
    DelayWithMessages(p, kDialogAwaitPollMs);
    dialog = FindClientDialog(p, first.chatWindow, ClientDialogKind::BrowseFolder);
  }
  DialogCloser closer(p, dialog);
  // The client saves every offer it shows when this dialog is confirmed, not
  // only the ones the walk found: one that came since, one given up, one past
  // the walk's budget would be written under its bare name, over a file of
  // that name and without a row. So the dialog is confirmed only for exactly
  // this batch: checked before it is filled, so that nothing is recorded for
  // a batch the client would not keep to, and again right before its press.
  if (!ClientShowsOnly(batch)) {
    CloseDialogAndWait(p, dialog);
    return false;
  }

  // Resumed offers are the client's own business on this road.
  std::vector<Text> names;
  for (const auto& offer : batch)
    if (offer.action != qq::kActionContinue) names.push_back(offer.offeredName);
  std::vector<TargetBefore> before(batch.size());
  std::vector<TargetClaims::Claim> claims(batch.size());
  const auto noteBefore = [&](const Offer& decided) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (batch[i].action == qq::kActionContinue) continue;
      before[i] = ReadTargetBefore(p, decided.targetFolder + batch[i].offeredName);
      claims[i] = ClaimArrival(*services_->claims, decided.targetFolder + batch[i].offeredName);
      RecordTarget(batch[i], FolderOf(decided.targetFolder + batch[i].offeredName), decided.targetFolder + batch[i].offeredName);
    }
    recorded = decided.targetFolder;
  };
  first.confirmButton = 0;
  first.nameBox = 0;
  DialogFill fill{p,        *config_, first, noteBefore, std::move(names), [this](const Text& path) { return InUse(path); },
                  OfferKind::Unknown, {}};
  // Offers keep coming while the dialog is filled, and each would be saved
  // with the batch: the chat is looked at again right before the press, the
  // last moment there is.
  fill.mayConfirm = [&] { return ClientShowsOnly(batch); };

  start = p.clock.GetTickCount();
  while (p.desktop.IsWindow(dialog)) {
    for (HWnd child : p.desktop.EnumChildWindows(dialog))
      if (!EnumBatchDialogChild(child, fill)) break;
    if (fill.failure) return failAll(*fill.failure);
    if (fill.withheld) {
      CloseDialogAndWait(p, dialog);
      takeTargetsBack();
      return false;
    }
    if (ElapsedSince(p, start) > kDialogFillLimitMs) {
      if (!fill.targetChosen) return failAll(OfferFailure::NoNameBox);
      // A busy client may still be closing the dialog on the press made long
      // before, and then writes every file of the batch: each row keeps its
      // target and is watched until the target tells, whatever the chat,
      // slow to redraw, shows now.
      if (!fill.pressed) return failAll(OfferFailure::NotConfirmed);
      CloseDialogAndWait(p, dialog);
      break;
    }
    AwaitNextDialogLook(p, dialog, fill, ElapsedSince(p, start));
  }
  if (first.nameBox == 0 || IsBlank(first.saveName)) return failAll(OfferFailure::DialogClosed);

  const Text folder = first.targetFolder;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Offer& offer = batch[i];
    if (offer.action == qq::kActionContinue) continue;  // watched since its click
    offer.targetFolder = folder;
    offer.saveName = folder + offer.offeredName;
    RecordAndWatch(offer, FolderOf(offer.saveName), offer.saveName, before[i], std::move(claims[i]),
                   recorded == folder);
  }
  return true;
}

bool SaveAutomationThread::ClientShowsOnly(const std::vector<Offer>& batch) {
  if (!services_->listShownOffers) return true;
  const auto shown = services_->listShownOffers(batch.front().chatWindow);
  if (!shown) return false;
  // Resumed offers were clicked already and are not the client's to save here.
  std::multiset<Text> shownNames, batchNames;
  for (const auto& offer : *shown)
    if (offer.action == qq::kActionSaveAs) shownNames.insert(offer.name);
  for (const auto& offer : batch)
    if (offer.action != qq::kActionContinue) batchNames.insert(offer.offeredName);
  // Only offers of new names: a second offer of a batch name could not go
  // into one folder with the first anyway.
  std::vector<Text> joined;
  std::set_difference(shownNames.begin(), shownNames.end(), batchNames.begin(), batchNames.end(),
                      std::back_inserter(joined));
  moreOffersShown_ = !joined.empty() && joined.size() + batchNames.size() == shownNames.size() &&
                     std::none_of(joined.begin(), joined.end(), [&](const Text& n) { return batchNames.count(n) > 0; });
  return shownNames == batchNames;
}

}  // namespace quorvel
