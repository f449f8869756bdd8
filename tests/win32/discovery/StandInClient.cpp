/*
 * Runs the client as a child process and deals with it through files in a temporary folder: a
 * scenario it is given, a transcript it writes and a stop file that asks it to end. Queries read
 * the transcript afresh each time, so they can be polled while the client works. The destructor
 * stops the process before it removes the folder.
 */
#include "StandInClient.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/WinHandle.h"

namespace quorvel::test {

namespace {

std::wstring ClientExe() {
  std::wstring path = Widen(QV_TEST_FAKEQQ_EXE);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// Fields of the event that match does not name are ignored, and an empty match fits every event.
bool Includes(const Json& event, const Json& match) {
  for (const auto& [key, value] : match.items()) {
    if (!event.contains(key) || event[key] != value) return false;
  }
  return true;
}

bool ForegroundIsTopLevel() {
  const HWND foreground = ::GetForegroundWindow();
  return foreground != nullptr && foreground != ::GetDesktopWindow();
}

}  // namespace

HWND HandleOf(const Json& value) {
  return value.is_number() ? quorvel::win32::ToHwnd(value.get<std::uint32_t>()) : nullptr;
}

StandInClient::~StandInClient() {
  Stop();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
}

bool StandInClient::Start(const Json& scenario, DWORD timeoutMs) {
  folder_ = TempPath(L"standin");
  if (!::CreateDirectoryW(folder_.c_str(), nullptr)) return false;
  const std::wstring scenarioFile = folder_ + L"\\scenario.json";
  transcript_ = folder_ + L"\\transcript.jsonl";
  stopFile_ = folder_ + L"\\stop";
  {
    // The inner block closes the stream, so the scenario is completely on disk before the client
    // starts.
    std::ofstream out(std::filesystem::path(scenarioFile), std::ios::binary);
    out << scenario.dump();
    if (!out) return false;
  }
  if (!process_.Start(ClientExe(), L"\"" + scenarioFile + L"\" --transcript \"" + transcript_ + L"\" --stop-file \"" +
                                       stopFile_ + L"\"")) {
    return false;
  }
  if (!WaitUntil([this] { return Has("ready"); }, timeoutMs)) return false;
  // The client's windows and its marker are listed from the foreground
  // window's level; on a fresh Wine desktop the foreground is the desktop
  // window itself, whose level holds nothing else, so a client window is
  // brought forward as a user's click would.
  if (!ForegroundIsTopLevel()) {
    for (const Json& e : Events()) {
      // Every visible window is tried in transcript order, so the last successful call decides
      // which one stays in front.
      if (e["event"] == "window_shown" && e["visible"] == true) ::SetForegroundWindow(HandleOf(e["hwnd"]));
    }
  }
  return WaitUntil(ForegroundIsTopLevel, timeoutMs);
}

void StandInClient::Stop() {
  if (stopFile_.empty() || process_.Id() == 0) return;
  if (process_.ExitCode() == STILL_ACTIVE) {
    std::ofstream(std::filesystem::path(stopFile_)).put('\n');
    process_.WaitForExit(5000);
  }
  // Reached whether or not the client obeyed, so one that ignores the stop file for five seconds
  // is ended here.
  process_.Terminate();
}

std::vector<Json> StandInClient::Events() const {
  std::vector<Json> events;
  std::ifstream in(std::filesystem::path(transcript_), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // The client may be writing a line right now; only finished lines count.
  std::size_t begin = 0;
  // From "a\nb" only "a" is taken, as "b" has no line end yet and is picked up by a later call.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
    // With exceptions switched off, a malformed line comes back as discarded and is skipped.
    Json event = Json::parse(text.substr(begin, end - begin), nullptr, false);
    if (!event.is_discarded()) events.push_back(std::move(event));
    begin = end + 1;
  }
  return events;
}

bool StandInClient::Has(const std::string& event, const Json& match) const { return !Find(event, match).is_null(); }

Json StandInClient::Find(const std::string& event, const Json& match) const {
  for (const Json& e : Events()) {
    if (e["event"] == event && Includes(e, match)) return e;
  }
  return nullptr;
}

int StandInClient::Count(const std::string& event, const Json& match) const {
  int count = 0;
  for (const Json& e : Events()) {
    if (e["event"] == event && Includes(e, match)) ++count;
  }
  return count;
}

HWND StandInClient::Window(const std::string& title) const {
  // When nothing matches, Find gives a null value. Indexing that yields another null, which
  // HandleOf turns into a null handle, so an unknown title does not throw.
  return HandleOf(Find("window_shown", {{"window", title}})["hwnd"]);
}

}  // namespace quorvel::test
