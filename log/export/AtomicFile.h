#pragma once
// Replacing a file whole or not at all.
#include <string_view>

#include "platform/Types.h"

namespace quorvel {

// Writes bytes to a temporary file beside path, then renames it over path. On
// failure nothing is left behind and std::runtime_error says why.
void WriteFileAtomically(const Text& path, std::string_view bytes);

}  // namespace quorvel
