/*
 * Makes confirmed saves fail as the scenario's faults ask, and shows the boxes that tell of it. A
 * full-disk failure shows its boxes at once on the calling thread; a late one is put in a shared
 * list, which ShowHeldBoxes empties at the configured dialog moment.
 */
#include "ErrorBoxes.h"

#include <windows.h>

#include <mutex>

#include "DialogThreads.h"
#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

void WriteFailure(const ConfirmedSave& save, const char* reason) {
  Fields f;
  f["offer"] = Narrow(save.first);
  f["path"] = Narrow(save.second);
  f["reason"] = reason;
  Transcript::Get().Write("transfer_failed", f);
}

// Blocks until the box is closed.
void ShowBox(ClientWindow& w, const std::wstring& offer, const std::wstring& text) {
  ++w.modalsOpen;
  Fields shown;
  shown["owner"] = HandleValue(w.hwnd);
  shown["offer"] = Narrow(offer);
  shown["text"] = Narrow(text);
  Transcript::Get().Write("message_box_shown", shown);
  MessageBoxW(w.hwnd, text.c_str(), L"QQ", MB_OK | MB_ICONERROR);
  Transcript::Get().Write("message_box_closed", shown);
  --w.modalsOpen;
}

struct HeldBox {
  ClientWindow* window;
  std::wstring offer;
};

// Guards held, which the dialog threads share; it is not taken while the model's mutex is held.
std::mutex heldMutex;
std::vector<HeldBox> held;

// Takes one from the fault's count when any is left (under the model's lock).
bool TakeOne(int& used, int limit) {
  // Test and increment share one lock, so two dialog threads cannot both take the last one. A
  // limit of 0 turns the fault off.
  std::lock_guard lock(Model::Get().mutex);
  if (used >= limit) return false;
  ++used;
  return true;
}

}  // namespace

bool FailsOnFullDisk(ClientWindow& w, const std::vector<ConfirmedSave>& saves) {
  // The empty test comes first, so a batch that took nothing does not use up a failure.
  if (saves.empty() || !TakeOne(Model::Get().DiskFullSavesLocked(), Model::Get().scenario.faults.diskFullSaves))
    return false;
  // Written before the first box, since each box blocks until it is closed.
  for (const auto& save : saves) WriteFailure(save, "disk full");
  for (const auto& save : saves) ShowBox(w, save.first, L"磁盘空间不足，文件“" + save.first + L"”接收失败。");
  return true;
}

bool FailsWithLateBox(ClientWindow& w, const std::shared_ptr<Node>& control, const ConfirmedSave& save) {
  if (!TakeOne(Model::Get().LateBoxSavesLocked(), Model::Get().scenario.faults.lateBoxSaves)) return false;
  {
    std::lock_guard lock(Model::Get().mutex);
    if (control && !control->removed) Model::Get().RemoveLocked(control);
  }
  InvalidateRect(w.hwnd, nullptr, TRUE);
  WriteFailure(save, "cannot write");
  std::lock_guard lock(heldMutex);
  held.push_back(HeldBox{&w, save.first});
  return true;
}

void ShowHeldBoxes(DialogMoment moment) {
  const bool atConfirm = Model::Get().scenario.faults.lateBoxAtConfirm;
  if (atConfirm != (moment == DialogMoment::Confirmed)) return;
  std::vector<HeldBox> now;
  {
    std::lock_guard lock(heldMutex);
    // Swapping empties the list under the lock, so each box is shown once even if two dialogs
    // reach this together.
    now.swap(held);
  }
  for (const HeldBox& box : now) {
    // Counted as open from now, so that a click that comes before the box
    // stands is ignored as it would be a moment later.
    ++box.window->modalsOpen;
    DialogThreads::Get().Run([box] {
      ShowBox(*box.window, box.offer, L"无法写入文件“" + box.offer + L"”，接收失败。");
      // ShowBox keeps a count of its own, so this one only undoes the early increment above.
      --box.window->modalsOpen;
      {
        std::lock_guard lock(Model::Get().mutex);
        Model::Get().RemoveNamedLocked(*box.window, box.offer);
      }
      InvalidateRect(box.window->hwnd, nullptr, TRUE);
    });
  }
}

}  // namespace fakeqq
