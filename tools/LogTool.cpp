#include "tools/LogTool.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "log/LogPassword.h"
#include "log/ReceiveLog.h"
#include "log/export/Export.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

constexpr char kUsage[] =
    "usage: quorvel-log [--data-dir DIR] list | count-today | export --format xls|txt|csv|htm|rtf --out FILE";

struct Command {
  std::string verb;
  Text dataFolder;
  std::optional<ExportFormat> format;
  Text out;
};

std::optional<Command> Parse(const std::vector<Text>& args, const Text& defaultDataFolder, std::string& problem) {
  Command command;
  command.dataFolder = defaultDataFolder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = TextToUtf8(args[i]);
    const bool hasValue = i + 1 < args.size();
    if (arg == "--data-dir" || arg == "--format" || arg == "--out") {
      if (!hasValue) {
        problem = arg + " needs a value";
        return std::nullopt;
      }
      const Text& value = args[++i];
      if (arg == "--data-dir") {
        command.dataFolder = value;
      } else if (arg == "--out") {
        command.out = value;
      } else if (!(command.format = ExportFormatFromName(TextToUtf8(value)))) {
        problem = "unknown format " + TextToUtf8(value);
        return std::nullopt;
      }
    } else if (command.verb.empty() && (arg == "list" || arg == "count-today" || arg == "export")) {
      command.verb = arg;
    } else {
      problem = "unexpected argument " + arg;
      return std::nullopt;
    }
  }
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
  std::string cell = TextToUtf8(value);
  for (char& c : cell) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return cell;
}

void List(ReceiveLog& log, std::ostream& out) {
  out << "ID\tState\tiDate\tQQ\tNick\tPath\tName\tFile\tTries\tGivenUp\tReason\n";
  log.ForEachRow(RowScope::All, [&](const ReceiveRow& row) {
    out << row.ID << '\t' << row.State << '\t' << Cell(row.iDate) << '\t' << Cell(row.QQ) << '\t' << Cell(row.Nick)
        << '\t' << Cell(row.Path) << '\t' << Cell(row.Name) << '\t' << Cell(row.File) << '\t' << row.Tries << '\t'
        << (row.GivenUp ? 1 : 0) << '\t' << Cell(row.Reason) << '\n';
  });
}

}  // namespace

int RunLogTool(const std::vector<Text>& args, const LogToolEnvironment& env, std::ostream& out, std::ostream& err) {
  std::string problem;
  const auto command = Parse(args, env.defaultDataFolder, problem);
  if (!command) {
    err << "quorvel-log: " << problem << '\n' << kUsage << '\n';
    return kExitUsage;
  }
  auto log = ReceiveLog::Open(command->dataFolder, ReadLogPassword(command->dataFolder), env.now,
                              LogOpenMode::ExistingOnly);
  if (!log->IsOpen()) {
    err << "quorvel-log: " << log->FailureMessage() << '\n';
    return ExitFor(log->Failure());
  }
  try {
    if (command->verb == "list") {
      List(*log, out);
    } else if (command->verb == "count-today") {
      out << log->CountToday() << '\n';
    } else {
      const auto rows = ReceivedGridRows(*log);
      try {
        ExportRows(*command->format, rows, command->out);
      } catch (const std::exception& e) {
        err << "quorvel-log: export failed: " << e.what() << '\n';
        return kExitFailed;
      }
    }
  } catch (const ReceiveLogError& e) {
    err << "quorvel-log: reading the receive log failed: " << e.what() << '\n';
    return ExitFor(e.Kind());
  }
  out.flush();
  if (!out) {
    err << "quorvel-log: cannot write the output\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace qv
