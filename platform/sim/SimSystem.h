#pragma once
// The rest of the simulated system: registry, processes, shell, message boxes
// and threads.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/INotices.h"
#include "platform/IProcesses.h"
#include "platform/IRegistry.h"
#include "platform/IShell.h"
#include "platform/ISystemPower.h"
#include "platform/IThreads.h"

namespace quorvel::sim {

class SimRegistry : public IRegistry {
 public:
  struct Value {
    std::uint32_t type = 0;  // win::REG_SZ, REG_DWORD, ...
    std::uint32_t dword = 0;
    Text text;
  };
  void AddKey(RegRoot root, const Text& path);
  void SetValue(RegRoot root, const Text& path, const Text& name, Value value);  // creates the key
  std::optional<Value> GetValue(RegRoot root, const Text& path, const Text& name);
  void DenyWrites(RegRoot root, const Text& path);  // writable opens fail, as without rights
  int WriteCount();

  std::unique_ptr<IRegKey> OpenKey(RegRoot root, const Text& path, bool create, bool writable) override;

 private:
  friend class SimRegKey;
  using KeyId = std::pair<RegRoot, Text>;
  static KeyId Id(RegRoot root, const Text& path);
  std::mutex mutex_;
  std::map<KeyId, std::map<Text, std::pair<Text, Value>>> keys_;  // upper name -> (name, value)
  std::set<KeyId> denied_;
  int writes_ = 0;
};

class SimProcesses : public IProcesses {
 public:
  struct Process {
    Text imagePath;  // full path of the executable
    bool accessDenied = false;
  };
  void AddProcess(std::uint32_t processId, Process process);
  void RemoveProcess(std::uint32_t processId);
  void SetSnapshotAvailable(bool available);
  void SetCurrentProcess(std::uint32_t processId, const Text& imagePath);
  // Runs between the image-path read and the snapshot (a process that exits meanwhile).
  void SetAfterImagePathRead(std::function<void()> hook);
  int SnapshotsTaken();

  std::uint32_t GetCurrentProcessId() override;
  std::optional<Text> GetProcessImagePath(std::uint32_t processId, int bufferChars) override;
  std::optional<std::vector<ProcessEntry>> SnapshotProcesses() override;
  Text GetOwnExecutablePath() override;

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, Process> processes_;
  bool snapshotAvailable_ = true;
  int snapshotsTaken_ = 0;
  std::uint32_t currentId_ = 100;
  Text currentPath_ = u"C:\\Program Files\\Quorvel\\Quorvel.exe";
  std::function<void()> afterRead_;
};

class SimShell : public IShell {
 public:
  void SetEnvironment(const Text& name, const Text& value);
  void SetShellDesktop(std::optional<Text> path);
  void SetShutdownPrivilege(bool granted);
  std::vector<Text> Opened();
  std::vector<Text> ShownInFolder();
  // The system's own list of dangerous types holds this extension too (".xyz").
  void AddSystemDangerousType(const Text& extension);
  std::vector<std::uint32_t> ExitRequests();

  Text GetEnvironmentVariable(const Text& name) override;
  std::optional<Text> GetShellDesktopPath() override;
  bool ShellOpen(const Text& path) override;
  bool ShowInFolder(const Text& file) override;
  bool IsDangerousFileType(const Text& fileName) override;
  bool EnableShutdownPrivilege() override;
  bool ExitWindowsEx(std::uint32_t flags) override;

 private:
  std::mutex mutex_;
  std::map<Text, Text> environment_;
  std::optional<Text> desktop_;
  bool privilege_ = true;
  std::vector<Text> opened_;
  std::vector<Text> shownInFolder_;
  std::set<Text> systemDangerous_;  // upper case, with the dot
  std::vector<std::uint32_t> exits_;
};

class SimNotices : public INotices {
 public:
  struct Box {
    HWnd owner = 0;
    Text text;
    Text caption;
    std::uint32_t flags = 0;
  };
  // Answers given in turn; win::IDOK once they run out.
  void QueueAnswer(int answer);
  std::vector<Box> Shown();
  void Clear();

  int MessageBox(HWnd owner, const Text& text, const Text& caption, std::uint32_t flags) override;

 private:
  std::mutex mutex_;
  std::vector<Box> shown_;
  std::deque<int> answers_;
};

// Worker threads as tests want them: started bodies wait until the test runs
// them, one at a time on the test thread, so every interleaving is chosen.
class SimThreads : public IThreads {
 public:
  void Start(std::function<void()> body) override;
  void Synchronize(const std::function<void()>& fn) override;
  int Pending();
  int Started();
  int Synchronized();
  // Runs the oldest started body; false when none waits.
  bool RunNext();
  void RunAll();  // also the bodies started by bodies

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  int started_ = 0;
  int synchronized_ = 0;
};

// Power requests: which are held now, and a system that refuses them.
class SimSystemPower : public ISystemPower {
 public:
  std::unique_ptr<IAwakeRequest> RequestSystemAwake(const Text& reason) override;
  void SetRefusing(bool refusing);
  // The reasons of the requests held now, oldest first.
  std::vector<Text> Held();
  int Requests();

 private:
  class Request;
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::pair<int, Text>>> held_ = std::make_shared<std::vector<std::pair<int, Text>>>();
  bool refusing_ = false;
  int requests_ = 0;
};

}  // namespace quorvel::sim
