#pragma once
// The program's per-user data folder, %APPDATA%\Orvane\, emptied when a case
// begins and when it ends, so that no case (and no other suite on the same
// desktop) sees what another left behind.
#include <string>

namespace quorvel::test {

class QuorvelDataFolder {
 public:
  QuorvelDataFolder();
  ~QuorvelDataFolder();
  QuorvelDataFolder(const QuorvelDataFolder&) = delete;
  QuorvelDataFolder& operator=(const QuorvelDataFolder&) = delete;

  // With the trailing backslash, as the program builds it; empty when the
  // system names no roaming folder.
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + name; }
  bool Exists(const std::wstring& name) const;
  // Removes the folder and everything in it; false when something stayed.
  bool Empty() const;

 private:
  std::wstring path_;
};

}  // namespace quorvel::test
