/*
 * Turns a left click on a client window into what the client does about it. Unless a dialog is
 * open, OnClick first lets offers arrive and rows leave, then finds what the point hits, writes a
 * "click" event, and cancels a transfer, continues one, or opens a dialog for one offer or a
 * batch. OnDialogThread runs the dialogs, so the window's thread does not wait for them, and
 * counts them in modalsOpen, which makes further clicks ignored meanwhile.
 */
#include "Clicks.h"

#include <atomic>
#include <cstdlib>
#include <functional>

#include "ChatWindow.h"
#include "DialogThreads.h"
#include "Dialogs.h"
#include "ErrorBoxes.h"
#include "Text.h"
#include "Transcript.h"
#include "Transfers.h"

namespace fakeqq {
namespace {

// A batch of this many pending offers is taken by one click near the
// bottom-right corner of the chat window.
constexpr size_t kBatchThreshold = 6;
// Measured from the planned size: in a 600 by 500 window the point is (460, 480), and the slack
// admits x from 457 to 463 and y from 477 to 483.
constexpr int kBatchFromRight = 140;
constexpr int kBatchFromBottom = 20;
constexpr int kBatchSlack = 3;

// The count goes up before the job is queued, so a second click is ignored even while the dialog
// is still delayed. A null w means no count and no delay. The job keeps the bare pointer, so the
// window must outlive it.
void OnDialogThread(ClientWindow* w, std::function<void()> body) {
  if (w != nullptr) ++w->modalsOpen;
  DialogThreads::Get().Run([w, body = std::move(body)] {
    int delay = Model::Get().scenario.faults.dialogDelayMs;
    if (delay > 0 && w != nullptr) Sleep(static_cast<DWORD>(delay));
    body();
    if (w != nullptr) --w->modalsOpen;
  });
}

void Accept(ClientWindow& w, const std::shared_ptr<Node>& control) {
  std::lock_guard lock(Model::Get().mutex);
  if (!control->removed) Model::Get().RemoveLocked(control);
}

void SaveOne(ClientWindow* w, std::shared_ptr<Node> control, std::wstring offer) {
  const OfferPlan plan = Model::Get().scenario.Offer(offer);
  // The offer's own prefill for as many dialogs as it is given, else the
  // client-wide one, else the offered name.
  std::wstring prefill = plan.prefill;
  if (!plan.isFolder) {
    std::lock_guard lock(Model::Get().mutex);
    // Counted before the dialog opens, so a cancelled one counts too. With prefillDialogs 1 the
    // first dialog sees 0 and keeps the offer's prefill, the second sees 1 and drops it; a
    // negative value sets no limit.
    const int shown = Model::Get().SaveDialogsLocked(offer)++;
    if (plan.prefillDialogs >= 0 && shown >= plan.prefillDialogs) prefill.clear();
  }
  if (prefill.empty()) prefill = Model::Get().scenario.faults.prefill;
  if (prefill.empty()) prefill = offer;
  OnDialogThread(w, [w, control, offer, plan, prefill] {
    DialogResult r = plan.isFolder ? RunFolderDialog(w->hwnd, "offer", offer)
                                   : RunSaveDialog(w->hwnd, prefill, "offer", offer);
    if (!r.confirmed) return;
    // Comes before this save's own faults, so a box that this save holds back waits for a later
    // dialog.
    ShowHeldBoxes(DialogMoment::Confirmed);
    const ConfirmedSave save{offer, plan.isFolder ? JoinPath(r.path, offer) : r.path};
    if (FailsOnFullDisk(*w, {save}) || FailsWithLateBox(*w, control, save)) return;
    Transfers::Get().Start(*w, offer, save.second, false, control);
  });
}

void SaveBatch(ClientWindow* w) {
  OnDialogThread(w, [w] {
    DialogResult r = RunFolderDialog(w->hwnd, "batch", L"");
    if (!r.confirmed) return;
    ShowHeldBoxes(DialogMoment::Confirmed);
    std::vector<std::pair<std::shared_ptr<Node>, std::wstring>> taken;
    {
      // Collected after the confirmation, not at the click, so offers that arrived while the
      // dialog stood are taken too.
      std::lock_guard lock(Model::Get().mutex);
      for (const auto& c : Model::Get().PendingControlsLocked(*w))
        if (c->Action() == kSaveAs) taken.emplace_back(c, c->offer);
    }
    std::vector<ConfirmedSave> saves;
    for (const auto& [control, offer] : taken) saves.emplace_back(offer, JoinPath(r.path, offer));
    if (FailsOnFullDisk(*w, saves)) return;
    for (const auto& [control, offer] : taken)
      Transfers::Get().Start(*w, offer, JoinPath(r.path, offer), false, control);
  });
}

}  // namespace

void OnClick(ClientWindow& w, POINT pt) {
  Fields f;
  f["window"] = Narrow(w.plan.title);
  f["hwnd"] = HandleValue(w.hwnd);
  f["x"] = pt.x;
  f["y"] = pt.y;

  if (w.modalsOpen > 0) {
    f["target"] = nullptr;
    f["ignored"] = "a dialog of this window is open";
    Transcript::Get().Write("click", f);
    return;
  }

  // Offers that arrive just as the click comes, after whoever clicks last
  // looked at the window, and rows that leave then (a transfer that just
  // finished), which moves the rows below under the relayout fault.
  std::vector<std::shared_ptr<Node>> arrived, left;
  {
    // Done before the hit test, so the click lands on the rows as they stand after the change.
    std::lock_guard lock(Model::Get().mutex);
    arrived = Model::Get().AppearOnClickLocked(w);
    left = Model::Get().LeaveOnClickLocked(w);
  }
  for (const auto& [nodes, event] : {std::pair{&arrived, "element_appeared"}, std::pair{&left, "element_left"}}) {
    for (const auto& n : *nodes) {
      Fields a;
      a["window"] = Narrow(w.plan.title);
      a["name"] = Narrow(n->name);
      Transcript::Get().Write(event, a);
    }
  }
  if (!arrived.empty() || !left.empty()) InvalidateRect(w.hwnd, nullptr, TRUE);

  std::shared_ptr<Node> hit;
  bool batch = false;
  size_t pending = 0;
  {
    std::lock_guard lock(Model::Get().mutex);
    pending = Model::Get().PendingControlsLocked(w).size();
    // The batch point wins over a control under it; with five pending offers the same click gets
    // the ordinary hit test.
    batch = w.plan.kind == "chat" && pending >= kBatchThreshold &&
            std::abs(pt.x - (w.plan.width - kBatchFromRight)) <= kBatchSlack &&
            std::abs(pt.y - (w.plan.height - kBatchFromBottom)) <= kBatchSlack;
    if (!batch) hit = Model::Get().HitTestLocked(w, pt);
  }

  if (batch) {
    f["target"] = "batch";
    f["pending"] = pending;
    Transcript::Get().Write("click", f);
    SaveBatch(&w);
    return;
  }
  if (!hit) {
    f["target"] = nullptr;
    Transcript::Get().Write("click", f);
    return;
  }

  if (hit->cancels != 0) {
    f["target"] = Narrow(kCancel);
    f["offer"] = Narrow(hit->offer);
    Transcript::Get().Write("click", f);
    Transfers::Get().Cancel(hit->cancels);
    return;
  }

  std::wstring action = hit->Action();
  f["target"] = Narrow(action);
  f["offer"] = Narrow(hit->offer);
  Transcript::Get().Write("click", f);

  // Every window's thread counts here.
  static std::atomic<int> offerClicks{0};
  // Cancel, batch and missed clicks have returned by now and are not counted. With a value of 3
  // the third offer click is written and then ends the client, before any dialog or transfer.
  const int restartAfter = Model::Get().scenario.faults.restartAfterClicks;
  if (restartAfter > 0 && ++offerClicks == restartAfter) RestartClient("restart_after_clicks fault");

  if (action == kContinue) {
    // The client remembers where it was saving and goes on without asking.
    std::wstring path;
    {
      std::lock_guard lock(Model::Get().mutex);
      path = Model::Get().SavedPathLocked(hit->offer);
    }
    if (path.empty()) path = Model::Get().scenario.Offer(hit->offer).resumePath;
    if (path.empty()) {
      Accept(w, hit);
      InvalidateRect(w.hwnd, nullptr, TRUE);
      Fields e;
      e["offer"] = Narrow(hit->offer);
      e["path"] = "";
      e["reason"] = "no earlier target to continue";
      Transcript::Get().Write("transfer_failed", e);
      return;
    }
    Transfers::Get().Start(w, hit->offer, path, true, hit);
    return;
  }
  SaveOne(&w, hit, hit->offer);
}

void OpenDecoyDialog(HWND owner) {
  OnDialogThread(nullptr, [owner] { RunSaveDialog(owner, L"", "decoy", L""); });
}

}  // namespace fakeqq
