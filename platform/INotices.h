#pragma once
// Message boxes shown to the user.
#include <cstdint>

#include "platform/Types.h"

namespace quorvel {

class INotices {
 public:
  virtual ~INotices() = default;
  // MessageBoxW; returns the button pressed (win::IDOK, IDYES, ...).
  virtual int MessageBox(HWnd owner, const Text& text, const Text& caption, std::uint32_t flags) = 0;
};

}  // namespace quorvel
