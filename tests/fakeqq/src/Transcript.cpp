/*
 * Gathers events from several threads into one process-wide file, one JSON object per line. Open
 * has to come before the first Write that should be kept, since lines written without a file are
 * dropped. The mutex guards the file pointer and keeps lines whole.
 */
#include "Transcript.h"

#include <windows.h>

#include <cstdio>

namespace fakeqq {

Transcript& Transcript::Get() {
  static Transcript instance;
  return instance;
}

Transcript::Transcript() : startTick_(GetTickCount64()) {}

void Transcript::Open(const std::wstring& path, bool append) {
  std::lock_guard lock(mutex_);
  // The first file opened stays; later calls change nothing.
  if (file_ != nullptr || path.empty()) return;
  file_ = _wfopen(path.c_str(), append ? L"ab" : L"wb");
}

std::int64_t Transcript::ElapsedMs() const {
  return static_cast<std::int64_t>(GetTickCount64() - startTick_);
}

std::int64_t Transcript::EpochMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER v{};
  v.LowPart = ft.dwLowDateTime;
  v.HighPart = ft.dwHighDateTime;
  // FILETIME counts 100 ns steps from 1601; the Unix epoch is 11644473600 s later.
  return static_cast<std::int64_t>(v.QuadPart / 10000ULL) - 11644473600000LL;
}

void Transcript::Write(const std::string& event, const Fields& fields) {
  Fields line = Fields::object();
  line["t"] = ElapsedMs();
  line["abs"] = EpochMs();
  line["event"] = event;
  // Copied last, so a field named t, abs or event replaces the standard value.
  for (const auto& [key, value] : fields.items()) line[key] = value;
  // Bytes that are not valid UTF-8 are replaced instead of making dump throw.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  if (file_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

std::uint32_t HandleValue(const void* hwnd) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
}

}  // namespace fakeqq
