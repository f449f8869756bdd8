#pragma once
// Secrets kept for the user who runs the program: the system's data
// protection for the current user (DPAPI on Windows). A wrapped secret opens
// again only for the same user, on the same PC or through that user's
// roaming profile; a copy taken to another user or PC does not open.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

class IDataProtection {
 public:
  virtual ~IDataProtection() = default;
  // The secret wrapped for the current user; none when the system refuses.
  virtual std::optional<std::string> Protect(std::string_view secret) = 0;
  // The secret again; none when it was wrapped for another user or PC, or
  // the bytes are not a wrapped secret.
  virtual std::optional<std::string> Unprotect(std::string_view wrapped) = 0;
  // count bytes from the system's cryptographic generator; none on failure.
  virtual std::optional<std::string> RandomBytes(std::size_t count) = 0;
};

}  // namespace quorvel
