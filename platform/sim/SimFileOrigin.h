#pragma once
// The mark of the Internet zone in the simulated file system: every request
// is recorded, and a test may have the mark refused or the file taken away by
// a virus scanner.
#include <map>
#include <mutex>
#include <vector>

#include "platform/IFileOrigin.h"
#include "platform/sim/SimFileSystem.h"

namespace quorvel::sim {

class SimFileOrigin : public IFileOrigin {
 public:
  struct Request {
    Text file;
    Text source;
    FileMarkOutcome outcome = FileMarkOutcome::NotMarked;
    bool operator==(const Request&) const = default;
  };
  explicit SimFileOrigin(SimFileSystem& files) : files_(files) {}

  // Marks of this file are refused with error, as on a file system that keeps
  // no streams (FAT32, a network share).
  void RefuseMarks(const Text& file, std::uint32_t error);
  // A virus scanner takes this file away while it is marked.
  void ScannerRemoves(const Text& file);
  std::vector<Request> Requests();
  // The source the file is marked with now; none when it carries no mark.
  std::optional<Text> MarkOf(const Text& file);

  FileMark MarkFromInternet(const Text& file, const Text& source) override;

 private:
  SimFileSystem& files_;
  std::mutex mutex_;
  std::map<Text, std::uint32_t> refused_;  // keys SimFileSystem::Normalize
  std::map<Text, bool> removed_;
  std::map<Text, Text> marks_;
  std::vector<Request> requests_;
};

}  // namespace quorvel::sim
