#pragma once
// Characters that show nothing themselves or change how the text around them
// is shown: control characters, the bidirectional marks, overrides and
// isolates (U+202E turns "a\u202Efdp.exe" into what reads as "aexe.pdf"),
// zero-width and other invisible format characters, tag characters and
// unpaired surrogates. Text that came from a sender is shown with them made
// visible, and typed back into a chat without them.
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

bool IsHiddenCharacter(char32_t c);

// Every hidden character as "[U+XXXX]" (upper-case hex, at least four
// digits); all else unchanged.
Text WithHiddenCharactersShown(std::u16string_view text);

// The text without its hidden characters.
Text WithoutHiddenCharacters(std::u16string_view text);

}  // namespace quorvel
