#pragma once
// The stand-in's record of everything an observer could have seen: one JSON
// object per line, flushed as it is written so a harness can follow it live.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace fakeqq {

using Fields = nlohmann::ordered_json;

class Transcript {
 public:
  static Transcript& Get();

  // An empty path keeps the transcript in memory only (nothing is written).
  // A client started again adds to the transcript of the one before.
  void Open(const std::wstring& path, bool append = false);
  // Adds "t" (ms since the client started) and "abs" (ms since 1970, UTC).
  void Write(const std::string& event, const Fields& fields = Fields::object());

  std::int64_t ElapsedMs() const;
  static std::int64_t EpochMs();

 private:
  Transcript();
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::uint64_t startTick_;
};

// Window handles are written as 32-bit numbers, as other tools hold them.
std::uint32_t HandleValue(const void* hwnd);

}  // namespace fakeqq
