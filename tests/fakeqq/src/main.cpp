// QQ.exe: a stand-in for the QQ client, driven by a scenario file.
//   QQ.exe SCENARIO.json [--transcript FILE.jsonl] [--stop-file FILE] [--check]
// --check only validates the scenario (exit 0, or 2 with the reason on stderr).
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "CallCounter.h"
#include "ChatWindow.h"
#include "Model.h"
#include "Scenario.h"
#include "Text.h"
#include "Transcript.h"
#include "Transfers.h"

namespace {

struct Options {
  std::wstring scenario;
  std::wstring transcript;
  std::wstring stopFile;
  bool check = false;
  bool restarted = false;  // started again by the restart fault
};

void Fail(const std::string& why) {
  std::fprintf(stderr, "QQ.exe: %s\n", why.c_str());
  fakeqq::Fields f;
  f["reason"] = why;
  fakeqq::Transcript::Get().Write("error", f);
}

bool ParseArgs(Options& o) {
  // Wine hands argv over in the ANSI code page; the wide command line keeps
  // Chinese paths intact.
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return false;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    std::wstring a = argv[i];
    if (a == L"--transcript" && i + 1 < argc) {
      o.transcript = argv[++i];
    } else if (a == L"--stop-file" && i + 1 < argc) {
      o.stopFile = argv[++i];
    } else if (a == L"--check") {
      o.check = true;
    } else if (a == L"--restarted") {
      o.restarted = true;
    } else if (o.scenario.empty() && a.rfind(L"--", 0) != 0) {
      o.scenario = a;
    } else {
      ok = false;
    }
  }
  LocalFree(argv);
  return ok && !o.scenario.empty();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  using namespace fakeqq;
  Options opt;
  if (!ParseArgs(opt)) {
    Fail("usage: QQ.exe SCENARIO.json [--transcript FILE] [--stop-file FILE] [--check]");
    return 2;
  }
  if (!opt.check) Transcript::Get().Open(opt.transcript, opt.restarted);

  Scenario scenario;
  try {
    scenario = LoadScenario(opt.scenario);
  } catch (const std::exception& e) {
    Fail(e.what());
    return 2;
  }
  if (opt.check) return 0;
  if (opt.restarted) {
    // Away for a while, as a client being updated or logged in again; then
    // the same windows, without starting again a second time.
    Sleep(static_cast<DWORD>(scenario.faults.restartDelayMs));
    scenario.faults.restartAfterClicks = -1;
  } else {
    SetRestartCommand(std::wstring(GetCommandLineW()) + L" --restarted");
  }

  // The accessible objects live in the multithreaded apartment, so calls from
  // other processes are served on COM's threads, never behind this message loop.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Model::Get().Build(scenario);

  Fields start;
  start["pid"] = GetCurrentProcessId();
  start["qq"] = Narrow(scenario.qq);
  start["scenario"] = Narrow(opt.scenario);
  start["restarted"] = opt.restarted;
  Transcript::Get().Write("start", start);

  CreateClientWindows(instance, opt.stopFile);
  // Offers that come while the client runs join their chats at their moments.
  for (const auto& element : Model::Get().TakeLateElements()) {
    Transfers::Get().Schedule(
        std::chrono::steady_clock::now() + std::chrono::milliseconds(element->appearMs), [element] {
          {
            std::lock_guard lock(Model::Get().mutex);
            Model::Get().AppearLocked(element);
          }
          if (element->window != nullptr) InvalidateRect(element->window->hwnd, nullptr, TRUE);
          Fields f;
          f["window"] = element->window != nullptr ? Narrow(element->window->plan.title) : "";
          f["name"] = Narrow(element->name);
          Transcript::Get().Write("element_appeared", f);
        });
  }
  CallCounter::Get().StartReporting([] { return Model::Get().ElementCount(); });
  Transcript::Get().Write("ready");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Transcript::Get().Write("exit", Fields{{"reason", "message loop ended"}});
  CallCounter::Get().Stop();
  ExitProcess(0);
}
