#pragma once
// The system's ANSI code page, in which the program's own text files are
// written when every character of them has a form there.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

class ICodePage {
 public:
  virtual ~ICodePage() = default;
  // The text in the ANSI code page; none when any character has no exact form
  // there (a best-fit or default character would change the text).
  virtual std::optional<std::string> ToAnsi(const Text& text) = 0;
  // Bytes in the ANSI code page as text.
  virtual Text FromAnsi(std::string_view bytes) = 0;
};

}  // namespace quorvel
