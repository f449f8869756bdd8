#pragma once
// quorvel-log: reads the receive log from the command line, never changing it.
//
//   quorvel-log [--data-dir DIR] list
//   quorvel-log [--data-dir DIR] count-today
//   quorvel-log [--data-dir DIR] check
//   quorvel-log [--data-dir DIR] export --format xls|txt|csv|htm|rtf --out FILE
//   quorvel-log --help | -h | --version
#include <functional>
#include <ostream>
#include <vector>

#include "platform/ICodePage.h"
#include "platform/IDataProtection.h"
#include "platform/Types.h"

namespace quorvel {

// Exit codes: each failure its own, so scripts can tell them apart. --help
// lists them.
enum LogToolExit : int {
  kExitOk = 0,
  kExitUsage = 1,
  kExitMissing = 2,        // no receive log in the data folder
  kExitWrongPassword = 3,  // the log does not decrypt with its key (LogPassword, or ovData.key for this user)
  kExitDamaged = 4,        // the file is damaged or not a receive log
  kExitCannotOpen = 5,     // the file exists but cannot be opened
  kExitFailed = 6,         // a read or the export's write failed
};

struct LogToolEnvironment {
  Text defaultDataFolder;                // the program's data folder; used without --data-dir
  std::function<LocalTime()> now;        // for count-today
  // Unwraps the log's key (ovData.key) as the program wrapped it; none: a
  // wrapped key does not open here (not on Windows).
  IDataProtection* dataProtection = nullptr;
  // The ANSI code page the settings file may be written in; none: UTF-8.
  ICodePage* codePage = nullptr;
};

// args without the program name. Output is UTF-8; one line on err per failure.
// --help and --version write to out and succeed.
int RunLogTool(const std::vector<Text>& args, const LogToolEnvironment& env, std::ostream& out, std::ostream& err);

}  // namespace quorvel
