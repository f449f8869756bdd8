/*
 * Plays downloads out on disk and in the window model, with one detached worker thread running
 * timed jobs from a queue. Start makes the temporary file, registers the transfer under an id and
 * queues its growth and ending. Finish and Cancel both go through TakeRunning, which removes the
 * entry under a lock, so whichever comes first ends the transfer and the other does nothing. One
 * mutex guards the queue, another the running transfers; where the model's mutex is held as well,
 * it is taken first.
 */
#include "Transfers.h"

#include <windows.h>
#include <oleacc.h>

#include <algorithm>

#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

constexpr std::chrono::milliseconds kFinishFilePoll{50};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Writes n bytes of a repeating pattern; false when the file cannot be made.
bool WriteBytes(const std::wstring& path, long long n, DWORD disposition) {
  // Writing starts at offset 0, so the disposition decides whether old content past n survives.
  // Sharing delete access lets the file be renamed or removed while it is still open here.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::vector<char> block(64 * 1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  bool ok = true;
  while (n > 0 && ok) {
    // 100000 bytes go out as one block of 65536 and one of 34464.
    DWORD chunk = static_cast<DWORD>(std::min<long long>(n, static_cast<long long>(block.size())));
    DWORD written = 0;
    ok = WriteFile(h, block.data(), chunk, &written, nullptr) && written == chunk;
    n -= chunk;
  }
  CloseHandle(h);
  return ok;
}

Fields TransferFields(const std::wstring& offer, const std::wstring& path) {
  Fields f;
  f["offer"] = Narrow(offer);
  f["path"] = Narrow(path);
  return f;
}

}  // namespace

Transfers& Transfers::Get() {
  static Transfers instance;
  return instance;
}

// The thread uses the queue, its mutex and the condition variable at once, so worker_ has to stay
// the last member declared.
Transfers::Transfers() : worker_([this] { Run(); }) { worker_.detach(); }

// Jobs due at the same moment run in no fixed order. They share one thread, so a slow job delays
// those behind it.
void Transfers::Schedule(Clock::time_point at, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push(Due{at, std::move(work)});
  }
  cv_.notify_all();
}

void Transfers::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      cv_.wait(lock);
      continue;
    }
    auto at = queue_.top().at;
    if (Clock::now() < at) {
      // A new job also ends this wait, and the loop then looks at the top again, as the newcomer
      // may be due earlier.
      cv_.wait_until(lock, at);
      continue;
    }
    auto work = queue_.top().work;
    queue_.pop();
    // Jobs run unlocked because they may call Schedule themselves, as Grow does, and the mutex is
    // not recursive.
    lock.unlock();
    work();
    lock.lock();
  }
}

void Transfers::Start(ClientWindow& w, const std::wstring& offer, const std::wstring& path, bool resume,
                      const std::shared_ptr<Node>& control) {
  const OfferPlan plan = Model::Get().scenario.Offer(offer);
  {
    std::lock_guard lock(Model::Get().mutex);
    Model::Get().SavedPathLocked(offer) = path;
  }
  Fields f = TransferFields(offer, path);
  f["window"] = Narrow(w.plan.title);
  f["resume"] = resume;
  f["folder"] = plan.isFolder;
  if (!plan.isFolder) {
    std::wstring tmp = TempNameFor(path);
    // A resumed download keeps a temporary file it finds: OPEN_ALWAYS overwrites the front without
    // shortening a longer file, while CREATE_ALWAYS starts from nothing.
    if (!WriteBytes(tmp, plan.bytes / 2, resume ? OPEN_ALWAYS : CREATE_ALWAYS)) {
      {
        std::lock_guard lock(Model::Get().mutex);
        if (control) Model::Get().RemoveLocked(control);
      }
      InvalidateRect(w.hwnd, nullptr, TRUE);
      Transcript::Get().Write("transfer_started", f);
      Fields e = TransferFields(offer, path);
      e["reason"] = "cannot create " + Narrow(tmp);
      e["error"] = GetLastError();
      Transcript::Get().Write("transfer_failed", e);
      return;
    }
    f["tmp"] = Narrow(tmp);
  }

  Transcript::Get().Write("transfer_started", f);
  Running r{&w, offer, path, nullptr};
  std::uint64_t id = 0;
  {
    // The control's place and the running transfer change together, so a
    // click on "取消" always finds the transfer it cancels.
    std::lock_guard lock(Model::Get().mutex);
    {
      // The id is drawn before the button is built, because the button carries it to name the
      // transfer it cancels.
      std::lock_guard running(runningMutex_);
      id = nextId_++;
    }
    if (control && !control->removed) {
      if (Model::Get().scenario.faults.cancelControl) {
        r.cancelButton = std::make_shared<Node>();
        r.cancelButton->role = ROLE_SYSTEM_PUSHBUTTON;
        r.cancelButton->hasName = true;
        r.cancelButton->name = kCancel;
        r.cancelButton->object = control->object;
        r.cancelButton->offer = offer;
        r.cancelButton->cancels = id;
        Model::Get().ReplaceLocked(control, r.cancelButton);
      } else {
        Model::Get().RemoveLocked(control);
      }
    }
    std::lock_guard running(runningMutex_);
    running_[id] = r;
  }
  InvalidateRect(w.hwnd, nullptr, TRUE);
  // A negative delay leaves the window open. The handle is read now, and the message is posted so
  // that the worker does not wait for the window's thread.
  if (w.plan.closeAfterTransferMs >= 0) {
    // The user closes the chat window; the client goes on with the transfer.
    Schedule(Clock::now() + std::chrono::milliseconds(w.plan.closeAfterTransferMs),
             [hwnd = w.hwnd.load()] { PostMessageW(hwnd, WM_CLOSE, 0, 0); });
  }
  if (plan.isFolder && plan.fillDuring) FillDuring(path, plan);
  // A stalled transfer stays registered until Cancel takes it, as neither growth nor an ending is
  // queued.
  if (plan.result == "stall") return;
  // Step 0 is the half that was written above, so growth begins at 1.
  if (!plan.isFolder) Grow(id, TempNameFor(path), plan, 1);
  // Any result other than "ok" and "stall" ends as a failure after the same duration.
  bool ok = plan.result == "ok";
  Schedule(Clock::now() + std::chrono::milliseconds(plan.durationMs),
           [this, id, ok, file = plan.finishOnFile] { FinishOnFile(id, ok, file); });
}

void Transfers::Grow(std::uint64_t id, const std::wstring& tmp, const OfferPlan& plan, int step) {
  // As a client writes what arrives: the temporary file grows while the
  // transfer runs, from half its bytes at the start towards all of them.
  const int steps = plan.durationMs / kGrowStepMs;
  // 1000 bytes over 2000 ms give 4 steps: 625, 750 and 875 bytes at steps 1 to 3, then growth
  // stops and Finish writes the full size.
  if (step >= steps) return;
  Schedule(Clock::now() + std::chrono::milliseconds(kGrowStepMs), [this, id, tmp, plan, step, steps] {
    if (!IsRunning(id)) return;
    // Never made anew: a cancelled transfer's temporary file stays gone.
    WriteBytes(tmp, plan.bytes / 2 + plan.bytes / 2 * step / steps, OPEN_EXISTING);
    Grow(id, tmp, plan, step + 1);
  });
}

void Transfers::FillDuring(const std::wstring& folder, const OfferPlan& plan) {
  // As the client does: the folder at once, then each file through its
  // temporary name, spread over the transfer.
  CreateDirectoryW(folder.c_str(), nullptr);
  const auto start = Clock::now();
  // Two files over 1000 ms give a step of 500: they stand at 499 and 999 ms, their half-written
  // temporary files at 249 and 749 ms.
  const auto step = std::chrono::milliseconds(plan.durationMs) / static_cast<long long>(plan.folderFiles.size());
  for (std::size_t i = 0; i < plan.folderFiles.size(); ++i) {
    const std::wstring file = JoinPath(folder, plan.folderFiles[i]);
    // The last one stands just before the transfer ends.
    const auto at = start + step * static_cast<long long>(i + 1) - std::chrono::milliseconds(1);
    Schedule(at - step / 2, [file, bytes = plan.bytes] { WriteBytes(TempNameFor(file), bytes / 2, CREATE_ALWAYS); });
    Schedule(at, [file, bytes = plan.bytes] {
      if (WriteBytes(TempNameFor(file), bytes, CREATE_ALWAYS))
        MoveFileExW(TempNameFor(file).c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    });
  }
}

void Transfers::FinishOnFile(std::uint64_t id, bool ok, const std::wstring& file) {
  // An empty name means there is no file to wait for.
  if (file.empty() || Exists(file)) {
    Finish(id, ok);
  } else if (IsRunning(id)) {
    // Queued again rather than slept through, so other transfers go on meanwhile.
    Schedule(Clock::now() + kFinishFilePoll, [this, id, ok, file] { FinishOnFile(id, ok, file); });
  }
}

bool Transfers::IsRunning(std::uint64_t id) {
  std::lock_guard lock(runningMutex_);
  return running_.count(id) != 0;
}

bool Transfers::TakeRunning(std::uint64_t id, Running& out) {
  std::lock_guard lock(runningMutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return false;
  out = std::move(it->second);
  running_.erase(it);
  return true;
}

void Transfers::Clear(const Running& r) {
  const OfferPlan plan = Model::Get().scenario.Offer(r.offer);
  {
    std::lock_guard lock(Model::Get().mutex);
    if (r.cancelButton) Model::Get().RemoveLocked(r.cancelButton);
    // An offer marked keep stays in the window after its transfer ends.
    if (!plan.keep) Model::Get().RemoveNamedLocked(*r.window, r.offer);
  }
  InvalidateRect(r.window->hwnd, nullptr, TRUE);
}

bool Transfers::Cancel(std::uint64_t id) {
  Running r;
  // Once the entry is gone, growth steps and file checks still in the queue find no such id and
  // stop by themselves.
  if (!TakeRunning(id, r)) return false;
  if (!Model::Get().scenario.Offer(r.offer).isFolder) DeleteFileW(TempNameFor(r.path).c_str());
  Fields f = TransferFields(r.offer, r.path);
  f["reason"] = "cancelled";
  Transcript::Get().Write("transfer_failed", f);
  Clear(r);
  return true;
}

void Transfers::Finish(std::uint64_t id, bool ok) {
  Running r;
  if (!TakeRunning(id, r)) return;  // cancelled meanwhile
  const std::wstring& offer = r.offer;
  const std::wstring& path = r.path;
  const OfferPlan plan = Model::Get().scenario.Offer(offer);
  // Read before anything is written, since afterwards a finished target would exist in every case.
  bool existed = Exists(path);
  std::string reason;
  if (ok && plan.isFolder) {
    // A folder that is already there counts as made. After the first failed write, ok stays false
    // and the remaining files are skipped.
    ok = CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    // A folder filled during the transfer holds its files already.
    for (const auto& name : plan.folderFiles)
      if (!plan.fillDuring || !Exists(JoinPath(path, name)))
        ok = ok && WriteBytes(JoinPath(path, name), plan.bytes, CREATE_ALWAYS);
    if (!ok) reason = "cannot write the folder";
  } else if (ok) {
    std::wstring tmp = TempNameFor(path);
    // The full content goes to the temporary name first, so the target appears under its own name
    // only when complete.
    ok = WriteBytes(tmp, plan.bytes, CREATE_ALWAYS) &&
         MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) reason = "cannot move the download into place";
  } else {
    reason = "the sender's transfer failed";
  }
  // Covers both a transfer meant to fail and one whose write or move failed.
  if (!ok && !plan.isFolder) DeleteFileW(TempNameFor(path).c_str());

  Fields f = TransferFields(offer, path);
  if (ok) {
    f["bytes"] = plan.isFolder ? 0 : plan.bytes;
    f["overwrote"] = existed;
  } else {
    f["reason"] = reason;
  }
  Transcript::Get().Write(ok ? "transfer_finished" : "transfer_failed", f);
  Clear(r);
}

}  // namespace fakeqq
