#pragma once
// Paths as the Windows file system compares them: without regard to case, by
// the simple uppercase mapping of every UTF-16 unit ("ä.txt" and "Ä.TXT" name
// one file), not by ASCII letters alone. Surrogates are kept as they are, as
// the file system keeps them.
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

char16_t UpperPathUnit(char16_t unit);
// The key under which two paths name one file when they are equal.
Text FoldPathCase(std::u16string_view path);

}  // namespace quorvel
