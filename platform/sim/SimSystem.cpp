/*
 * Plays the registry, processes, shell, message boxes, threads and power requests in memory. A
 * test sets the answers beforehand, the program calls the interfaces, and the test then reads back
 * what was recorded. State is guarded by a mutex, but hooks and thread bodies are called after it
 * is released, so that they can call back into the same object. Registry handles and awake
 * requests live on after the call that made them and reach back into the state they came from.
 */
#include "platform/sim/SimSystem.h"

#include "platform/TextUtil.h"
#include "platform/WinConst.h"

namespace quorvel::sim {

// ---- registry

SimRegistry::KeyId SimRegistry::Id(RegRoot root, const Text& path) {
  // Upper case and no outer backslashes, so "\Software\App\" and "SOFTWARE\APP" name the same key.
  Text key = UpperCaseAscii(path);
  while (!key.empty() && key.front() == u'\\') key.erase(key.begin());
  while (!key.empty() && key.back() == u'\\') key.pop_back();
  return {root, key};
}

void SimRegistry::AddKey(RegRoot root, const Text& path) {
  std::lock_guard lock(mutex_);
  // Indexing creates the key when it is absent and leaves the values of an existing one alone.
  keys_[Id(root, path)];
}

void SimRegistry::SetValue(RegRoot root, const Text& path, const Text& name, Value value) {
  std::lock_guard lock(mutex_);
  // Filed under the upper-case name, with the given spelling kept beside the value. This makes the
  // key if needed and leaves writes_ alone, so set-up does not show in WriteCount.
  keys_[Id(root, path)][UpperCaseAscii(name)] = {name, std::move(value)};
}

std::optional<SimRegistry::Value> SimRegistry::GetValue(RegRoot root, const Text& path, const Text& name) {
  std::lock_guard lock(mutex_);
  auto k = keys_.find(Id(root, path));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.find(UpperCaseAscii(name));
  if (v == k->second.end()) return std::nullopt;
  return v->second.second;
}

void SimRegistry::DenyWrites(RegRoot root, const Text& path) {
  std::lock_guard lock(mutex_);
  // Applies to exactly this key, not to those below it. OpenKey does the check, so a handle
  // already open for writing keeps working.
  denied_.insert(Id(root, path));
}

int SimRegistry::WriteCount() {
  std::lock_guard lock(mutex_);
  return writes_;
}

// An open key holds the registry by reference and the key's id, not its values. Each call looks
// the key up again under the registry's mutex, so handles see each other's changes at once, and
// the registry must outlive them all.
class SimRegKey : public IRegKey {
 public:
  SimRegKey(SimRegistry& reg, SimRegistry::KeyId id, bool writable) : reg_(reg), id_(std::move(id)), writable_(writable) {}

  bool ValueExists(const Text& name) override { return Find(name).has_value(); }
  std::optional<Text> ReadString(const Text& name) override {
    auto v = Find(name);
    // A value of another type reads as absent, although ValueExists reports it. Text of type
    // REG_EXPAND_SZ comes back as stored, with its variables not expanded.
    if (!v || (v->type != win::REG_SZ && v->type != win::REG_EXPAND_SZ)) return std::nullopt;
    return v->text;
  }
  std::optional<std::uint32_t> ReadDword(const Text& name) override {
    auto v = Find(name);
    if (!v || v->type != win::REG_DWORD) return std::nullopt;
    return v->dword;
  }
  bool WriteString(const Text& name, const Text& value) override {
    return Write(name, SimRegistry::Value{win::REG_SZ, 0, value});
  }
  bool WriteDword(const Text& name, std::uint32_t value) override {
    return Write(name, SimRegistry::Value{win::REG_DWORD, value, {}});
  }
  // False also when there was no such value. A deletion is not counted in writes_.
  bool DeleteValue(const Text& name) override {
    if (!writable_) return false;
    std::lock_guard lock(reg_.mutex_);
    auto k = reg_.keys_.find(id_);
    return k != reg_.keys_.end() && k->second.erase(UpperCaseAscii(name)) > 0;
  }

 private:
  std::optional<SimRegistry::Value> Find(const Text& name) {
    std::lock_guard lock(reg_.mutex_);
    auto k = reg_.keys_.find(id_);
    if (k == reg_.keys_.end()) return std::nullopt;
    auto v = k->second.find(UpperCaseAscii(name));
    if (v == k->second.end()) return std::nullopt;
    return v->second.second;
  }
  bool Write(const Text& name, SimRegistry::Value value) {
    if (!writable_) return false;
    std::lock_guard lock(reg_.mutex_);
    auto k = reg_.keys_.find(id_);
    if (k == reg_.keys_.end()) return false;
    // Overwriting under another case replaces the value and its stored spelling, not adding a
    // second one.
    k->second[UpperCaseAscii(name)] = {name, std::move(value)};
    ++reg_.writes_;
    return true;
  }

  SimRegistry& reg_;
  SimRegistry::KeyId id_;
  bool writable_;
};

std::unique_ptr<IRegKey> SimRegistry::OpenKey(RegRoot root, const Text& path, bool create, bool writable) {
  std::lock_guard lock(mutex_);
  const KeyId id = Id(root, path);
  // Checked before creation, so a refused open leaves no new key behind. Opening a denied key for
  // reading still works.
  if (writable && denied_.count(id)) return nullptr;
  if (!keys_.count(id)) {
    if (!create) return nullptr;
    // The key is created even when the handle is not writable.
    keys_[id];
  }
  return std::make_unique<SimRegKey>(*this, id, writable);
}

// ---- processes

void SimProcesses::AddProcess(std::uint32_t processId, Process process) {
  std::lock_guard lock(mutex_);
  processes_[processId] = std::move(process);
}

void SimProcesses::RemoveProcess(std::uint32_t processId) {
  std::lock_guard lock(mutex_);
  processes_.erase(processId);
}

void SimProcesses::SetSnapshotAvailable(bool available) {
  std::lock_guard lock(mutex_);
  snapshotAvailable_ = available;
}

void SimProcesses::SetCurrentProcess(std::uint32_t processId, const Text& imagePath) {
  std::lock_guard lock(mutex_);
  currentId_ = processId;
  currentPath_ = imagePath;
}

void SimProcesses::SetAfterImagePathRead(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  afterRead_ = std::move(hook);
}

std::uint32_t SimProcesses::GetCurrentProcessId() {
  std::lock_guard lock(mutex_);
  return currentId_;
}

// The buffer size includes the terminating null, so 260 yields at most 259 characters. An unknown
// or access-denied process, or a size of zero or less, yields nothing.
std::optional<Text> SimProcesses::GetProcessImagePath(std::uint32_t processId, int bufferChars) {
  std::optional<Text> result;
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(processId);
    if (it != processes_.end() && !it->second.accessDenied && bufferChars > 0)
      result = it->second.imagePath.substr(0, static_cast<std::size_t>(bufferChars - 1));
    // The hook is copied under the lock and run after it, so it can remove or replace the process
    // without a deadlock. The result is already taken by then, which lets a test change things
    // between this read and the program's next step. It runs after a failed lookup too.
    hook = afterRead_;
  }
  if (hook) hook();
  return result;
}

int SimProcesses::SnapshotsTaken() {
  std::lock_guard lock(mutex_);
  return snapshotsTaken_;
}

std::optional<std::vector<ProcessEntry>> SimProcesses::SnapshotProcesses() {
  std::lock_guard lock(mutex_);
  // Counted before the availability check, so failed attempts are included.
  ++snapshotsTaken_;
  if (!snapshotAvailable_) return std::nullopt;
  std::vector<ProcessEntry> out;
  // Processes that deny access are listed as well; only their image path is withheld.
  for (const auto& [id, p] : processes_) out.push_back({id, ExtractFileName(p.imagePath).substr(0, 260)});
  return out;
}

Text SimProcesses::GetOwnExecutablePath() {
  std::lock_guard lock(mutex_);
  return currentPath_;
}

// ---- shell

void SimShell::SetEnvironment(const Text& name, const Text& value) {
  std::lock_guard lock(mutex_);
  environment_[UpperCaseAscii(name)] = value;
}

void SimShell::SetShellDesktop(std::optional<Text> path) {
  std::lock_guard lock(mutex_);
  desktop_ = std::move(path);
}

void SimShell::SetShutdownPrivilege(bool granted) {
  std::lock_guard lock(mutex_);
  privilege_ = granted;
}

std::vector<Text> SimShell::Opened() {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::uint32_t> SimShell::ExitRequests() {
  std::lock_guard lock(mutex_);
  return exits_;
}

Text SimShell::GetEnvironmentVariable(const Text& name) {
  std::lock_guard lock(mutex_);
  auto it = environment_.find(UpperCaseAscii(name));
  // An unset variable and one set to an empty text look the same to the caller.
  return it == environment_.end() ? Text{} : it->second;
}

std::optional<Text> SimShell::GetShellDesktopPath() {
  std::lock_guard lock(mutex_);
  return desktop_;
}

bool SimShell::ShellOpen(const Text& path) {
  std::lock_guard lock(mutex_);
  opened_.push_back(path);
  return true;
}

bool SimShell::ShowInFolder(const Text& file) {
  std::lock_guard lock(mutex_);
  shownInFolder_.push_back(file);
  return true;
}

std::vector<Text> SimShell::ShownInFolder() {
  std::lock_guard lock(mutex_);
  return shownInFolder_;
}

void SimShell::AddSystemDangerousType(const Text& extension) {
  std::lock_guard lock(mutex_);
  systemDangerous_.insert(UpperCaseAscii(extension));
}

bool SimShell::IsDangerousFileType(const Text& fileName) {
  const Text name = ExtractFileName(fileName);
  // Only the last extension counts and it keeps its dot: "report.pdf.exe" is looked up as ".EXE".
  // AddSystemDangerousType must therefore be given the dot too.
  const auto dot = name.find_last_of(u'.');
  if (dot == Text::npos) return false;
  std::lock_guard lock(mutex_);
  return systemDangerous_.count(UpperCaseAscii(std::u16string_view(name).substr(dot))) > 0;
}

bool SimShell::EnableShutdownPrivilege() {
  std::lock_guard lock(mutex_);
  return privilege_;
}

bool SimShell::ExitWindowsEx(std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  // Recorded even when the missing privilege makes the call fail, so ExitRequests shows attempts.
  exits_.push_back(flags);
  return privilege_;
}

// ---- message boxes

void SimNotices::QueueAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<SimNotices::Box> SimNotices::Shown() {
  std::lock_guard lock(mutex_);
  return shown_;
}

void SimNotices::Clear() {
  std::lock_guard lock(mutex_);
  // Queued answers stay in place for later boxes.
  shown_.clear();
}

int SimNotices::MessageBox(HWnd owner, const Text& text, const Text& caption, std::uint32_t flags) {
  std::lock_guard lock(mutex_);
  shown_.push_back({owner, text, caption, flags});
  // Answers are used up in the order they were queued; once they run out, each box is answered
  // with OK.
  if (answers_.empty()) return win::IDOK;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// ---- threads

void SimThreads::Start(std::function<void()> body) {
  std::lock_guard lock(mutex_);
  // Nothing runs yet: the body waits until RunNext or RunAll is called, which lets a test choose
  // the moment.
  pending_.push_back(std::move(body));
  ++started_;
}

void SimThreads::Synchronize(const std::function<void()>& fn) {
  {
    std::lock_guard lock(mutex_);
    ++synchronized_;
  }
  // Runs at once on the calling thread, outside the lock, so fn may itself start threads or
  // synchronize.
  fn();
}

int SimThreads::Pending() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pending_.size());
}

int SimThreads::Started() {
  std::lock_guard lock(mutex_);
  return started_;
}

int SimThreads::Synchronized() {
  std::lock_guard lock(mutex_);
  return synchronized_;
}

bool SimThreads::RunNext() {
  std::function<void()> body;
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return false;
    // Taken out of the queue before it runs, so the lock can be released and the body can call
    // Start or even RunNext.
    body = std::move(pending_.front());
    pending_.pop_front();
  }
  body();
  return true;
}

void SimThreads::RunAll() {
  // Also runs bodies that were started by the ones it runs, and ends only when the queue is empty.
  while (RunNext()) {
  }
}

// Keeps the system awake for as long as it lives; its destructor withdraws the entry. It shares
// ownership of the mutex and the list, so it may outlive the SimSystemPower that made it.
class SimSystemPower::Request final : public IAwakeRequest {
 public:
  Request(std::shared_ptr<std::mutex> mutex, std::shared_ptr<std::vector<std::pair<int, Text>>> held, int id)
      : mutex_(std::move(mutex)), held_(std::move(held)), id_(id) {}
  ~Request() override {
    std::lock_guard lock(*mutex_);
    // Matched by id, because two requests may give the same reason.
    std::erase_if(*held_, [this](const auto& entry) { return entry.first == id_; });
  }

 private:
  std::shared_ptr<std::mutex> mutex_;
  std::shared_ptr<std::vector<std::pair<int, Text>>> held_;
  int id_;
};

std::unique_ptr<IAwakeRequest> SimSystemPower::RequestSystemAwake(const Text& reason) {
  std::lock_guard lock(*mutex_);
  // Counts refused requests too, and the running count serves as the id of the new entry.
  ++requests_;
  if (refusing_) return nullptr;
  held_->emplace_back(requests_, reason);
  return std::make_unique<Request>(mutex_, held_, requests_);
}

void SimSystemPower::SetRefusing(bool refusing) {
  std::lock_guard lock(*mutex_);
  refusing_ = refusing;
}

std::vector<Text> SimSystemPower::Held() {
  std::lock_guard lock(*mutex_);
  std::vector<Text> reasons;
  for (const auto& entry : *held_) reasons.push_back(entry.second);
  return reasons;
}

int SimSystemPower::Requests() {
  std::lock_guard lock(*mutex_);
  return requests_;
}

}  // namespace quorvel::sim
