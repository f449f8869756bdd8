#pragma once
// Message boxes over user32.
#include "platform/INotices.h"

namespace quorvel::win32 {

class Win32Notices final : public INotices {
 public:
  int MessageBox(HWnd owner, const Text& text, const Text& caption, std::uint32_t flags) override;
};

}  // namespace quorvel::win32
