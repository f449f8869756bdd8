#pragma once
// The system's ANSI code page through WideCharToMultiByte / MultiByteToWideChar.
#include "platform/ICodePage.h"

namespace quorvel::win32 {

class Win32CodePage final : public ICodePage {
 public:
  std::optional<std::string> ToAnsi(const Text& text) override;
  Text FromAnsi(std::string_view bytes) override;
};

}  // namespace quorvel::win32
