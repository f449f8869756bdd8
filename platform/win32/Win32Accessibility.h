#pragma once
// Microsoft Active Accessibility over oleacc. Every object handed to the
// portable layers owns its COM reference; it must be released in the apartment
// that obtained it, which the threads of the program guarantee by joining COM
// for their whole run.
#include "platform/IAccessibility.h"

namespace quorvel::win32 {

class Win32Accessibility final : public IAccessibility {
 public:
  HResult AccessibleObjectFromWindow(HWnd window, std::int32_t objectId, std::shared_ptr<IAccessible>& out) override;
  HResult AccessibleChildren(IAccessible& parent, std::int32_t start, std::int32_t count,
                             std::vector<Variant>& out) override;
  Text GetRoleText(std::uint32_t role) override;
  Text GetStateText(std::uint32_t stateBit) override;
  std::unique_ptr<IComApartment> JoinMultithreadedApartment() override;
};

}  // namespace quorvel::win32
