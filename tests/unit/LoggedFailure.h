#pragma once
// A failure a fake receive log was told of, as the test fakes keep it.
#include <cstdint>

#include "platform/Types.h"

namespace quorvel::test {

struct LoggedFailure {
  std::int32_t id;
  int tries;
  bool givenUp;
  Text reason;
  bool operator==(const LoggedFailure&) const = default;
};

}  // namespace quorvel::test
