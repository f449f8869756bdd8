#pragma once
// Windows: standard output and error as the user sees them. In a console
// the text goes through WriteConsoleW, which shows Chinese whatever the
// console's code page; redirected to a file or a pipe it stays UTF-8.
#ifdef _WIN32
#include <ostream>

namespace quorvel {

// Points the stream at the standard handle (STD_OUTPUT_HANDLE or
// STD_ERROR_HANDLE) for the rest of the program.
void AttachToStandardHandle(std::ostream& stream, unsigned long standardHandle);

}  // namespace quorvel
#endif
