#pragma once
// The registry over advapi32; a key is closed when its object goes.
#include "platform/IRegistry.h"

namespace quorvel::win32 {

class Win32Registry final : public IRegistry {
 public:
  std::unique_ptr<IRegKey> OpenKey(RegRoot root, const Text& path, bool create, bool writable) override;
};

}  // namespace quorvel::win32
