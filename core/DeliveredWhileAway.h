#pragma once
// Transfers that ended while the program was not watching them: it was ended
// (killed, or the PC switched off) between recording a target and marking its
// row. At the next start such a row is marked received when its target is
// complete on disk.
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace qv {

// A row that is not marked received and has its target recorded.
struct RecordedTarget {
  std::int32_t id = 0;
  Text file;
};

// The rows among these whose target stands complete: something (file or
// folder) stands at the target, and the client's temporary file for it is
// gone. A recorded target was free, with its temporary name, when the client
// was told to save there, so whatever stands there now is what it delivered.
std::vector<std::int32_t> DeliveredWhileAway(Platform& p, const std::vector<RecordedTarget>& pending);

}  // namespace qv
