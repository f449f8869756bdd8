// Entry of quorvel-log: finds the command line, the data folder and the local
// time the way the platform gives them, and runs the tool.
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/TextUtil.h"
#include "tools/LogTool.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "platform/win32/Win32CodePage.h"
#include "platform/win32/Win32DataProtection.h"
#include "tools/ConsoleStream.h"
#endif

namespace {

using quorvel::Text;

quorvel::LocalTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, tm.tm_wday};
}

#ifdef _WIN32
// The ANSI argv would turn Chinese paths into question marks.
std::vector<Text> Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<Text> args;
  for (int i = 1; wide && i < count; ++i) {
    const std::wstring arg = wide[i];
    args.emplace_back(arg.begin(), arg.end());
  }
  LocalFree(wide);
  return args;
}

// %APPDATA%\Orvane\, as the program uses it.
Text DefaultDataFolder() {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, 32768);
  if (n == 0 || n >= 32768) return {};
  return Text(buffer, buffer + n) + u"\\Orvane\\";
}
#else
std::vector<Text> Arguments(int argc, char** argv) {
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(quorvel::Utf8ToText(argv[i]));
  return args;
}

// $APPDATA/Orvane/ where APPDATA is set (as under Wine's view of a profile),
// else ${XDG_DATA_HOME:-~/.local/share}/Orvane/.
Text DefaultDataFolder() {
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) return quorvel::Utf8ToText(appData) + u"/Orvane/";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return quorvel::Utf8ToText(xdg) + u"/Orvane/";
  if (const char* home = std::getenv("HOME"); home && *home) return quorvel::Utf8ToText(home) + u"/.local/share/Orvane/";
  return {};
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  quorvel::AttachToStandardHandle(std::cout, STD_OUTPUT_HANDLE);
  quorvel::AttachToStandardHandle(std::cerr, STD_ERROR_HANDLE);
  const auto args = Arguments();
  // The log's key is unwrapped as the program wrapped it, for this user.
  quorvel::win32::Win32DataProtection dataProtection;
  quorvel::win32::Win32CodePage codePage;
  const quorvel::LogToolEnvironment env{DefaultDataFolder(), LocalNow, &dataProtection, &codePage};
#else
  const auto args = Arguments(argc, argv);
  const quorvel::LogToolEnvironment env{DefaultDataFolder(), LocalNow};
#endif
  return quorvel::RunLogTool(args, env, std::cout, std::cerr);
}
