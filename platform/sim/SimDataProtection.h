#pragma once
// The system's data protection as a reversible stand-in: a secret is wrapped
// for the simulated user, and only that user unwraps it, so a test can show
// that a copy taken to another user or PC does not open. Random bytes come
// from a counter, the same in every run.
#include <mutex>

#include "platform/IDataProtection.h"
#include "platform/Types.h"

namespace quorvel::sim {

class SimDataProtection : public IDataProtection {
 public:
  // Who is logged on, as user name and PC ("小王@PC-1"); another value is
  // another user or another PC.
  void SetUser(std::string user);
  // Protect and RandomBytes fail from now on, as a broken profile makes them.
  void Refuse(bool refuse);
  int Protected();  // how many secrets were wrapped

  std::optional<std::string> Protect(std::string_view secret) override;
  std::optional<std::string> Unprotect(std::string_view wrapped) override;
  std::optional<std::string> RandomBytes(std::size_t count) override;

 private:
  std::mutex mutex_;
  std::string user_ = "user@PC";
  bool refuse_ = false;
  int protected_ = 0;
  std::uint32_t counter_ = 0x2545F491;
};

}  // namespace quorvel::sim
