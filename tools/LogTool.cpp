/*
 * Runs one command of a command-line reader for the receive log and turns the outcome into an exit
 * code. RunLogTool has Parse make a Command from the arguments, answers help and version without
 * touching the data folder, and otherwise lets ReadLog open the log read-only and list, count,
 * check or export. CompanionFiles brackets that read: it must look at the folder before the log is
 * opened and clean up after it is closed. Results go to out, failures to err.
 */
#include "tools/LogTool.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/records/SharedRecords.h"
#include "core/settings/LogPasswordSetting.h"
#include "log/export/Export.h"
#include "log/LogKey.h"
#include "log/LogLocation.h"
#include "log/LogPassword.h"
#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"
#include "platform/Unavailable.h"

namespace quorvel {

namespace {

constexpr char kUsage[] =
    "usage: quorvel-log [--data-dir DIR] list | count-today | check | export --format xls|txt|csv|htm|rtf --out FILE\n"
    "       quorvel-log --help | --version";

constexpr char kHelp[] =
    "Reads Quorvel's receive log (ovData.dll in the data folder %APPDATA%\\Orvane\\, or DIR)\n"
    "without changing it; Quorvel may go on receiving meanwhile.\n"
    "\n"
    "commands:\n"
    "  list          every row, newest first, one per line, tab-separated:\n"
    "                ID, State (1 received, 0 not yet), iDate, QQ, Nick, Path, Name, File\n"
    "  count-today   how many files were received today\n"
    "  check         SQLite's integrity check of the log: \"ok\", or the problems it found\n"
    "                (exit 4)\n"
    "  export        the received rows, as the record page shows them, to FILE:\n"
    "                --format xls|txt|csv|htm|rtf --out FILE\n"
    "\n"
    "options:\n"
    "  --data-dir DIR   the folder that holds ovData.dll, ovData.key and Setting.ini\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"
    "\n"
    "exit codes:\n"
    "  0  done\n"
    "  1  wrong command line\n"
    "  2  no receive log in the data folder\n"
    "  3  the log does not open with its key: LogPassword in Setting.ini, else ovData.key,\n"
    "     which opens only for the Windows user (and PC) that made it\n"
    "  4  the log is damaged or is not a receive log\n"
    "  5  the log exists but cannot be opened (in use, no access)\n"
    "  6  a read or the export's write failed\n";

// Parse lets a log command through only when its fields agree: for export, format is set and out
// is not empty; for the others both are unset.
struct Command {
  std::string verb;  // "help" and "version" too
  Text dataFolder;
  std::optional<ExportFormat> format;
  Text out;
};

// Returns nullopt with the reason in problem. The caller must pass problem in empty, since the
// closing checks take any text in it as a refusal.
std::optional<Command> Parse(const std::vector<Text>& args, const Text& defaultDataFolder, std::string& problem) {
  Command command;
  command.dataFolder = defaultDataFolder;
  // A request for help wins over everything else on the line.
  for (const Text& arg : args) {
    if (arg == u"--help" || arg == u"-h" || arg == u"/?") {
      command.verb = "help";
      return command;
    }
  }
  // Counts only as the sole argument; in "list --version" the loop below refuses it as unexpected.
  if (args.size() == 1 && args[0] == u"--version") {
    command.verb = "version";
    return command;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = TextToUtf8(args[i]);
    const bool hasValue = i + 1 < args.size();
    if (arg == "--data-dir" || arg == "--format" || arg == "--out") {
      if (!hasValue) {
        problem = arg + " needs a value";
        return std::nullopt;
      }
      // Advancing i past the value keeps it from being read as a command: "--out list" names a
      // file called list. A repeated option keeps its last value.
      const Text& value = args[++i];
      if (arg == "--data-dir") {
        command.dataFolder = value;
      } else if (arg == "--out") {
        command.out = value;
      } else if (!(command.format = ExportFormatFromName(TextToUtf8(value)))) {
        problem = "unknown format " + TextToUtf8(value);
        return std::nullopt;
      }
    } else if (command.verb.empty() && (arg == "list" || arg == "count-today" || arg == "check" || arg == "export")) {
      // Only the first command gets here; in "list check" the verb is already set, so check is
      // refused as unexpected.
      command.verb = arg;
    } else {
      problem = "unexpected argument " + arg;
      return std::nullopt;
    }
  }
  // These checks need the whole line, as options may stand before or after the command. The first
  // that applies names the problem.
  if (command.verb.empty()) problem = "no command";
  else if (command.verb == "export" && (!command.format || command.out.empty())) problem = "export needs --format and --out";
  else if (command.verb != "export" && (command.format || !command.out.empty())) problem = "--format and --out belong to export";
  else if (command.dataFolder.empty()) problem = "no data folder: set APPDATA or pass --data-dir";
  if (!problem.empty()) return std::nullopt;
  return command;
}

int ExitFor(LogFailure failure) {
  switch (failure) {
    case LogFailure::None: return kExitOk;
    case LogFailure::Missing: return kExitMissing;
    case LogFailure::WrongPassword: return kExitWrongPassword;
    case LogFailure::Damaged: return kExitDamaged;
    case LogFailure::CannotOpen: return kExitCannotOpen;
    case LogFailure::Statement: return kExitFailed;
  }
  return kExitFailed;
}

// Values are one line and one cell each in the listing.
std::string Cell(const Text& value) {
  // Each tab or line break becomes one space, so a tab between a and b prints as "a b". Going byte
  // by byte is enough, as UTF-8 never uses these values inside a longer character.
  std::string cell = TextToUtf8(value);
  for (char& c : cell) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return cell;
}

void List(ReceiveLog& log, std::ostream& out) {
  out << "ID\tState\tiDate\tQQ\tNick\tPath\tName\tFile\tTries\tGivenUp\tReason\n";
  log.ForEachRow(RowScope::All, [&](const ReceiveRow& row) {
    out << row.id << '\t' << row.state << '\t' << Cell(row.date) << '\t' << Cell(row.qq) << '\t' << Cell(row.nick)
        << '\t' << Cell(row.path) << '\t' << Cell(row.name) << '\t' << Cell(row.file) << '\t' << row.tries << '\t'
        << (row.givenUp ? 1 : 0) << '\t' << Cell(row.reason) << '\n';
  });
}

// A reader of a log in WAL mode makes the log's two companion files when
// they are missing and, being a reader, leaves them behind. Those this run
// made go again, while they hold nothing: an empty write-ahead log carries no
// row. Where the program has them open they stay (Windows refuses to delete
// a file SQLite holds).
class CompanionFiles {
 public:
  explicit CompanionFiles(const Text& dataFolder) {
    const std::filesystem::path log = ToFsPath(DataFilePath(dataFolder, kLogFileName));
    wal_ = log.string() + "-wal";
    shm_ = log.string() + "-shm";
    std::error_code ec;
    // If either file is already there, another user of the log may need them, so made_ is false
    // and neither is touched later.
    made_ = !std::filesystem::exists(wal_, ec) && !std::filesystem::exists(shm_, ec);
  }
  void RemoveIfMadeAndEmpty() const {
    std::error_code ec;
    // A missing or unreadable write-ahead log sets ec, which ends here too.
    if (!made_ || std::filesystem::file_size(wal_, ec) != 0 || ec) return;
    // The second file goes only once the first is really gone; if that delete is refused, both
    // stay.
    if (std::filesystem::remove(wal_, ec)) std::filesystem::remove(shm_, ec);
  }

 private:
  std::filesystem::path wal_, shm_;
  bool made_ = false;
};

// Settings files written as UTF-8 without a byte-order mark.
class Utf8CodePage final : public ICodePage {
 public:
  std::optional<std::string> ToAnsi(const Text& text) override { return TextToUtf8(text); }
  Text FromAnsi(std::string_view bytes) override { return Utf8ToText(bytes); }
};

// Both log and keys are locals, gone by the time this returns, so RunLogTool can then clean up the
// companion files.
int ReadLog(const Command& command, const LogToolEnvironment& env, std::ostream& out, std::ostream& err) {
  Utf8CodePage utf8;
  ICodePage& codePage = env.codePage ? *env.codePage : utf8;
  const Text folder = command.dataFolder;
  // The key as the program takes it; read-only: the tool never changes the
  // log or its key, and the program may go on writing it meanwhile.
  ReceiveLogKeys keys(
      folder,
      [&codePage, &folder]() -> std::optional<std::string> {
        const auto bytes = ReadSettingsBytes(folder);
        return bytes ? LogPasswordOf(codePage, *bytes) : std::nullopt;
      },
      env.dataProtection ? *env.dataProtection : NoDataProtection(), env.now);
  auto log = keys.Open(LogOpenMode::ReadOnly);
  if (!log->IsOpen()) {
    err << "quorvel-log: " << log->FailureMessage() << '\n';
    return ExitFor(log->Failure());
  }
  try {
    if (command.verb == "list") {
      List(*log, out);
    } else if (command.verb == "count-today") {
      out << log->CountToday() << '\n';
    } else if (command.verb == "check") {
      // Any result but the exact text "ok" counts as damage. The findings themselves are the
      // command's output and go to out; err gets only the verdict.
      const std::string result = log->CheckIntegrity();
      out << result << '\n';
      if (result != "ok") {
        err << "quorvel-log: the integrity check found problems in the receive log\n";
        return kExitDamaged;
      }
    } else {
      // Parse admits no other command, so this is export and command.format is set. The rows are
      // read outside the inner try, so a failed read keeps the exit code of its kind, while a
      // failed export gives kExitFailed.
      const auto rows = ReceivedGridRows(*log);
      try {
        ExportRows(*command.format, rows, command.out);
      } catch (const std::exception& e) {
        err << "quorvel-log: export failed: " << e.what() << '\n';
        return kExitFailed;
      }
    }
  } catch (const ReceiveLogError& e) {
    err << "quorvel-log: reading the receive log failed: " << e.what() << '\n';
    return ExitFor(e.Kind());
  }
  return kExitOk;
}

}  // namespace

int RunLogTool(const std::vector<Text>& args, const LogToolEnvironment& env, std::ostream& out, std::ostream& err) {
  std::string problem;
  const auto command = Parse(args, env.defaultDataFolder, problem);
  if (!command) {
    err << "quorvel-log: " << problem << '\n' << kUsage << "\n(quorvel-log --help for more)\n";
    return kExitUsage;
  }
  if (command->verb == "help" || command->verb == "version") {
    if (command->verb == "help") out << kUsage << "\n\n" << kHelp;
    else out << "quorvel-log " << TextToUtf8(kAppVersion) << '\n';
    // Buffered text may fail to go out only now; testing the stream after the flush keeps a full
    // disk from passing as success.
    out.flush();
    return out ? kExitOk : kExitFailed;
  }
  // Must be built before ReadLog opens the log, or files made by this run would look as if they
  // had been there before.
  const CompanionFiles companions(command->dataFolder);
  const int exit = ReadLog(*command, env, out, err);
  companions.RemoveIfMadeAndEmpty();
  // A failure in ReadLog keeps its own exit code, even if the output is broken as well.
  if (exit != kExitOk) return exit;
  out.flush();
  if (!out) {
    err << "quorvel-log: cannot write the output\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace quorvel
