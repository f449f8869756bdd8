#pragma once
// The receive log's key: the user's, not the program's.
//
// A log gets a random key of its own, which is kept beside it in "ovData.key"
// wrapped for the Windows user with the system's data protection (DPAPI): a
// copy of the data folder opens for that user on that PC only. The setting
// LogPassword, when set, wins: the log is then encrypted with it, which is
// how a log moves to another PC. A log whose key is not the one it should
// have is opened with its old key and re-keyed once, a copy of it kept first
// as "ovData.dll.<yyyyMMdd-hhnnss>.bak" (with "<that name>.key" when the old
// key was the wrapped one):
//  - without LogPassword, a log of an earlier version (the built-in key) gets
//    a key of its own;
//  - with LogPassword, a log keyed by the earlier reading of the same setting
//    (the bytes of a non-ASCII value, or the built-in key where a UTF-16 file
//    hid it), by ovData.key (the password set to move the folder) or by the
//    built-in key (an earlier version's log, the password set before its
//    first start under this one) gets the password.
// Any other key is a wrong password: the log stays as it is.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "log/ReceiveLog.h"
#include "platform/IDataProtection.h"
#include "platform/Types.h"

namespace quorvel {

inline constexpr char16_t kLogKeyFileName[] = u"ovData.key";
// The random key: this many bytes from the system's generator, as hex text.
inline constexpr std::size_t kLogKeyBytes = 32;

class ReceiveLogKeys {
 public:
  // LogPassword as the settings file's encoding reads it, as UTF-8; none when
  // it is missing or blank. Asked at every open, so a password put into the
  // settings meanwhile counts.
  using PasswordFn = std::function<std::optional<std::string>()>;
  // Replaces a file whole, flushed to the disk, or returns false.
  using WriteFileFn = std::function<bool(const Text& path, const std::string& bytes)>;

  // writeFile: by default a temporary file renamed over the target.
  ReceiveLogKeys(Text dataFolder, PasswordFn password, IDataProtection& protection, ReceiveLog::ClockFn now,
                 WriteFileFn writeFile = {});

  // The log of the data folder opened with its key, as the header says; in
  // ExistingOnly and ReadOnly mode nothing is created or re-keyed. Never null.
  std::unique_ptr<ReceiveLog> Open(LogOpenMode mode = LogOpenMode::CreateIfMissing);
  // A log that did not open, tried again in place.
  bool OpenAgain(ReceiveLog& log);
  // A log that did not open because it cannot be read: kept under asideName
  // with its companions (ReceiveLog::SetAside) and its key file as
  // asideName + ".key", and a fresh log opened in its place.
  bool SetAsideAndOpenFresh(ReceiveLog& log, const Text& asideName);

 private:
  struct Candidate;
  bool OpenWithKey(ReceiveLog& log, LogOpenMode mode);
  bool Rekey(ReceiveLog& log, const std::string& key, bool keyFileNeeded, bool fromWrappedKey);
  std::optional<std::string> NewKey();
  bool WriteKeyFile(const std::string& key);
  Text PathOf(const Text& name) const;

  Text dataFolder_;
  PasswordFn password_;
  IDataProtection& protection_;
  ReceiveLog::ClockFn now_;
  WriteFileFn writeFile_;
};

}  // namespace quorvel
