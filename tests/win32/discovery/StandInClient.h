#pragma once
// One run of the stand-in QQ client for a test: the scenario and transcript in
// a folder of their own, the process, and the transcript read back as events.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Win32TestSupport.h"

namespace quorvel::test {

using Json = nlohmann::ordered_json;

class StandInClient {
 public:
  StandInClient() = default;
  ~StandInClient();
  StandInClient(const StandInClient&) = delete;
  StandInClient& operator=(const StandInClient&) = delete;

  // Starts QQ.exe on the scenario and waits until it reports its windows up
  // and a top-level window is in the foreground (the client's windows and
  // its QQ number are looked for from there). timeoutMs bounds a hang.
  bool Start(const Json& scenario, DWORD timeoutMs = 60000);
  // Asks the client to end through its stop file, then ends it by its id.
  void Stop();
  // Ends the process at once: calls it still owes never come back.
  void Kill() { process_.Terminate(); }

  // Every complete line of the transcript so far.
  std::vector<Json> Events() const;
  // The first event of that name whose fields include every field of match.
  bool Has(const std::string& event, const Json& match = Json::object()) const;
  Json Find(const std::string& event, const Json& match = Json::object()) const;
  int Count(const std::string& event, const Json& match = Json::object()) const;
  // A window the client reported shown, by title.
  HWND Window(const std::string& title) const;

 private:
  std::wstring folder_;
  std::wstring transcript_;
  std::wstring stopFile_;
  ChildProcess process_;
};

// The window handle a transcript field carries.
HWND HandleOf(const Json& value);

}  // namespace quorvel::test
