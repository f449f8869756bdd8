#include "platform/Unavailable.h"

namespace quorvel {

namespace {

// ERROR_NOT_SUPPORTED, as the system answers where a feature is missing.
constexpr std::uint32_t kNotSupported = 50;

class UnavailableFileOrigin final : public IFileOrigin {
 public:
  FileMark MarkFromInternet(const Text&, const Text&) override { return {FileMarkOutcome::NotMarked, kNotSupported}; }
};

class UnavailableDataProtection final : public IDataProtection {
 public:
  std::optional<std::string> Protect(std::string_view) override { return std::nullopt; }
  std::optional<std::string> Unprotect(std::string_view) override { return std::nullopt; }
  std::optional<std::string> RandomBytes(std::size_t) override { return std::nullopt; }
};

class UnavailableSystemPower final : public ISystemPower {
 public:
  std::unique_ptr<IAwakeRequest> RequestSystemAwake(const Text&) override { return nullptr; }
};

}  // namespace

ISystemPower& NoSystemPower() {
  static UnavailableSystemPower power;
  return power;
}

IFileOrigin& NoFileOrigin() {
  static UnavailableFileOrigin origin;
  return origin;
}

IDataProtection& NoDataProtection() {
  static UnavailableDataProtection protection;
  return protection;
}

}  // namespace quorvel
