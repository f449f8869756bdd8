#pragma once
// What one scan tick saw of the client, for the window to say when receiving
// cannot work, and for the receiving stages to follow a client that ended.

namespace quorvel {

struct ClientScan {
  // Whether a QQ.exe process runs; unknown when the process list could not be taken.
  enum class Process { Running, NotRunning, Unknown };
  Process process = Process::Unknown;
  // Chat windows of the client seen in the tick, minimised ones included.
  int chatWindows = 0;
  // A client process seen at the last tick has ended.
  bool processEnded = false;
  // A client process came that was not there at the last tick, after one
  // had ended (the client was started again).
  bool processStartedAgain = false;
  // Chat windows of the client seen but out of reach: the client runs with
  // higher rights, and the system drops every click posted to it. They are
  // neither searched nor counted in chatWindows.
  int chatWindowsAboveUs = 0;
};

}  // namespace quorvel
