#pragma once
// Why the receive log could not be opened or a statement failed.
#include <stdexcept>
#include <string>

namespace quorvel {

enum class LogFailure {
  None,
  Missing,        // no log file (only when opening an existing log was asked for)
  CannotOpen,     // the file cannot be opened or created (folder missing, no access)
  WrongPassword,  // the first page does not decrypt with the password
  Damaged,        // not a receive log, cut short, or its content is corrupt
  Statement,      // any other failure of a statement (disk full, I/O error)
};

// Raised by a statement that fails on an open log. It never leaves the
// thread it was raised on: a worker's body catches it and ends its run.
class ReceiveLogError : public std::runtime_error {
 public:
  ReceiveLogError(LogFailure kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  LogFailure Kind() const { return kind_; }

 private:
  LogFailure kind_;
};

}  // namespace quorvel
