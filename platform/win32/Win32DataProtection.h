#pragma once
// The current user's data protection (CryptProtectData from crypt32, loaded
// from the system folder alone) and the system's random generator.
#include "platform/IDataProtection.h"

namespace quorvel::win32 {

class Win32DataProtection final : public IDataProtection {
 public:
  std::optional<std::string> Protect(std::string_view secret) override;
  std::optional<std::string> Unprotect(std::string_view wrapped) override;
  std::optional<std::string> RandomBytes(std::size_t count) override;
};

}  // namespace quorvel::win32
