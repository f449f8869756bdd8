#include "Transfers.h"

#include <windows.h>

#include <algorithm>

#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Writes n bytes of a repeating pattern; false when the file cannot be made.
bool WriteBytes(const std::wstring& path, long long n, DWORD disposition) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::vector<char> block(64 * 1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  bool ok = true;
  while (n > 0 && ok) {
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

Transfers::Transfers() : worker_([this] { Run(); }) { worker_.detach(); }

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
      cv_.wait_until(lock, at);
      continue;
    }
    auto work = queue_.top().work;
    queue_.pop();
    lock.unlock();
    work();
    lock.lock();
  }
}

void Transfers::Start(ClientWindow& w, const std::wstring& offer, const std::wstring& path,
                      bool resume) {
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
    if (!WriteBytes(tmp, plan.bytes / 2, resume ? OPEN_ALWAYS : CREATE_ALWAYS)) {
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
  if (plan.result == "stall") return;
  bool ok = plan.result == "ok";
  ClientWindow* win = &w;
  Schedule(Clock::now() + std::chrono::milliseconds(plan.durationMs),
           [this, win, offer, path, ok] { Finish(*win, offer, path, ok); });
}

void Transfers::Finish(ClientWindow& w, const std::wstring& offer, const std::wstring& path, bool ok) {
  const OfferPlan plan = Model::Get().scenario.Offer(offer);
  bool existed = Exists(path);
  std::string reason;
  if (ok && plan.isFolder) {
    ok = CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    for (const auto& name : plan.folderFiles)
      ok = ok && WriteBytes(JoinPath(path, name), plan.bytes, CREATE_ALWAYS);
    if (!ok) reason = "cannot write the folder";
  } else if (ok) {
    std::wstring tmp = TempNameFor(path);
    ok = WriteBytes(tmp, plan.bytes, CREATE_ALWAYS) &&
         MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) reason = "cannot move the download into place";
  } else {
    reason = "the sender's transfer failed";
  }
  if (!ok && !plan.isFolder) DeleteFileW(TempNameFor(path).c_str());

  Fields f = TransferFields(offer, path);
  if (ok) {
    f["bytes"] = plan.isFolder ? 0 : plan.bytes;
    f["overwrote"] = existed;
  } else {
    f["reason"] = reason;
  }
  Transcript::Get().Write(ok ? "transfer_finished" : "transfer_failed", f);

  if (!plan.keep) {
    std::lock_guard lock(Model::Get().mutex);
    Model::Get().RemoveNamedLocked(w, offer);
  }
  InvalidateRect(w.hwnd, nullptr, TRUE);
}

}  // namespace fakeqq
