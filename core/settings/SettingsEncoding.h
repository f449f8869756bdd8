#pragma once
// The bytes of the program's own text files (the settings file and the three
// reply files). They are written in the ANSI code page, so that older copies
// of the program and plain editors read them; a text that the code page
// cannot hold (Chinese on a Western Windows) is written as UTF-8 behind a
// byte-order mark instead, which the reader honours.
#include <string>
#include <string_view>

#include "platform/ICodePage.h"

namespace quorvel {

// A byte-order mark (UTF-8, UTF-16 LE or BE) selects its encoding; without one
// the bytes are in the ANSI code page. The text ends at its first zero.
Text DecodeSettingsText(ICodePage& codePage, std::string_view bytes);

std::string EncodeSettingsText(ICodePage& codePage, const Text& text);

}  // namespace quorvel
