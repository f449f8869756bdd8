#include "log/LogKey.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "log/LogLocation.h"
#include "log/LogPassword.h"
#include "log/export/AtomicFile.h"
#include "platform/TextUtil.h"

namespace quorvel {

namespace {

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// "yyyyMMdd-hhnnss", as the names of logs kept aside.
Text Stamp(const LocalTime& t) {
  return IntToText(t.year) + TwoDigitText(t.month) + TwoDigitText(t.day) + u"-" + TwoDigitText(t.hour) +
         TwoDigitText(t.minute) + TwoDigitText(t.second);
}

}  // namespace

// A key the log may have now, and where it comes from.
struct ReceiveLogKeys::Candidate {
  enum Kind { Intended, EarlierPassword, Wrapped, BuiltIn } kind;
  std::string key;
};

ReceiveLogKeys::ReceiveLogKeys(Text dataFolder, PasswordFn password, IDataProtection& protection,
                               ReceiveLog::ClockFn now, WriteFileFn writeFile)
    : dataFolder_(std::move(dataFolder)),
      password_(std::move(password)),
      protection_(protection),
      now_(std::move(now)),
      writeFile_(std::move(writeFile)) {
  if (!writeFile_) {
    writeFile_ = [](const Text& path, const std::string& bytes) {
      try {
        WriteFileAtomically(path, bytes);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    };
  }
}

Text ReceiveLogKeys::PathOf(const Text& name) const { return DataFilePath(dataFolder_, name); }

std::unique_ptr<ReceiveLog> ReceiveLogKeys::Open(LogOpenMode mode) {
  auto log = ReceiveLog::Closed(now_);
  OpenWithKey(*log, mode);
  return log;
}

bool ReceiveLogKeys::OpenAgain(ReceiveLog& log) {
  if (log.IsOpen()) return true;
  return OpenWithKey(log, LogOpenMode::CreateIfMissing);
}

bool ReceiveLogKeys::SetAsideAndOpenFresh(ReceiveLog& log, const Text& asideName) {
  if (log.IsOpen()) return true;
  if (!log.SetAside(dataFolder_, asideName)) return false;
  // The key file belongs to the log kept aside; the fresh log gets its own.
  std::error_code ec;
  const auto keyFile = ToFsPath(PathOf(kLogKeyFileName));
  if (std::filesystem::exists(keyFile, ec))
    std::filesystem::rename(keyFile, ToFsPath(PathOf(asideName + u".key")), ec);
  return OpenWithKey(log, LogOpenMode::CreateIfMissing);
}

std::optional<std::string> ReceiveLogKeys::NewKey() {
  const auto bytes = protection_.RandomBytes(kLogKeyBytes);
  if (!bytes || bytes->size() != kLogKeyBytes) return std::nullopt;
  return Hex(*bytes);
}

bool ReceiveLogKeys::WriteKeyFile(const std::string& key) {
  const auto wrapped = protection_.Protect(key);
  return wrapped && writeFile_(PathOf(kLogKeyFileName), *wrapped);
}

bool ReceiveLogKeys::OpenWithKey(ReceiveLog& log, LogOpenMode mode) {
  const std::optional<std::string> password = password_ ? password_() : std::nullopt;
  const auto wrapped = ReadWhole(ToFsPath(PathOf(kLogKeyFileName)));
  const std::optional<std::string> unwrapped = wrapped ? protection_.Unprotect(*wrapped) : std::nullopt;
  // The key the log is to have: the password, else the one kept for this
  // user; none yet when the log is to get a new one.
  std::optional<std::string> intended = password ? password : unwrapped;

  std::error_code ec;
  if (!std::filesystem::is_regular_file(ToFsPath(PathOf(kLogFileName)), ec)) {
    // A new log, or none (read-only: the open reports it missing).
    if (!intended && mode == LogOpenMode::CreateIfMissing) {
      intended = NewKey();
      // Without the system's help the log is still made, with the built-in
      // key, and gets its own key at a later start.
      if (!intended || !WriteKeyFile(*intended)) intended = kDefaultLogPassword;
    }
    return log.TryOpen(dataFolder_, intended.value_or(kDefaultLogPassword), mode);
  }

  std::vector<Candidate> candidates;
  const auto add = [&candidates](Candidate::Kind kind, const std::string& key) {
    for (const Candidate& c : candidates)
      if (c.key == key) return;
    candidates.push_back({kind, key});
  };
  if (intended) add(Candidate::Intended, *intended);
  if (password) {
    // What earlier versions made of the same setting: its bytes as the file
    // holds them, or the default where they did not find it (UTF-16); and
    // the user's own key, which the password takes over (how a log moves).
    add(Candidate::EarlierPassword, ReadLogPassword(dataFolder_));
    if (unwrapped) add(Candidate::Wrapped, *unwrapped);
  }
  // A log of an earlier version, or one whose re-keying was cut short; with
  // LogPassword, also a log that never got a key of its own (the password set
  // right after an upgrade, before the first start, as the README has it for
  // a move).
  add(Candidate::BuiltIn, kDefaultLogPassword);

  std::string firstFailure;
  for (const Candidate& candidate : candidates) {
    if (log.TryOpen(dataFolder_, candidate.key, mode)) {
      // Only the program, which may create the log, changes its key.
      if (candidate.kind == Candidate::Intended || mode != LogOpenMode::CreateIfMissing) return true;
      // Opened with an old key: re-keyed now, or at a later start if that fails.
      const bool keyFileNeeded = !intended;
      const std::optional<std::string> key = intended ? intended : NewKey();
      if (key) Rekey(log, *key, keyFileNeeded, candidate.kind == Candidate::Wrapped);
      return true;
    }
    if (firstFailure.empty()) firstFailure = log.FailureMessage();
    // Another key does not help a file that is damaged or held.
    if (log.Failure() != LogFailure::WrongPassword) return false;
  }
  if (wrapped && !unwrapped && !password)
    log.ExplainFailure("receive log " + ToSqliteFileName(PathOf(kLogFileName)) +
                       " cannot be decrypted: its key (" + TextToUtf8(kLogKeyFileName) +
                       ") was made for another Windows user or PC; set LogPassword there and start the program "
                       "once before moving the data folder");
  else
    log.ExplainFailure(firstFailure);
  return false;
}

bool ReceiveLogKeys::Rekey(ReceiveLog& log, const std::string& key, bool keyFileNeeded, bool fromWrappedKey) {
  const Text backup = kLogFileName + Text(u".") + Stamp(now_ ? now_() : LocalTime{}) + u".bak";
  if (!log.CopyTo(PathOf(backup))) return false;
  if (keyFileNeeded && !WriteKeyFile(key)) return false;
  if (!log.ChangeKey(key)) {
    std::error_code ec;
    if (keyFileNeeded) std::filesystem::remove(ToFsPath(PathOf(kLogKeyFileName)), ec);
    return false;
  }
  // The copy kept is under the wrapped key: its key file goes with it.
  if (fromWrappedKey) {
    std::error_code ec;
    std::filesystem::rename(ToFsPath(PathOf(kLogKeyFileName)), ToFsPath(PathOf(backup + u".key")), ec);
  }
  return true;
}

}  // namespace quorvel
