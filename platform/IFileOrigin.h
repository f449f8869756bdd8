#pragma once
// Where a file on disk came from, as Windows keeps it for downloads: the mark
// of the Internet zone ("Mark of the Web"). With it Office opens a document in
// Protected View with its macros blocked, SmartScreen checks a program before
// it runs, and the shell warns before opening a dangerous type.
#include <cstdint>

#include "platform/Types.h"

namespace quorvel {

enum class FileMarkOutcome {
  Marked,     // the file carries the mark (or the system's policy keeps none)
  NotMarked,  // the mark could not be written; the file is as it was
  Removed,    // the system's virus scanner, asked while marking, removed the file
};

struct FileMark {
  FileMarkOutcome outcome = FileMarkOutcome::NotMarked;
  std::uint32_t error = 0;  // the system's error code when not marked, 0 when unknown
};

class IFileOrigin {
 public:
  virtual ~IFileOrigin() = default;
  // Marks one existing file (never a folder) as from the Internet. source
  // names where it came from: printable ASCII without blanks, as a URL is.
  // Through the system's attachment services where they exist, which also
  // run the configured virus scanner; else the file's "Zone.Identifier"
  // stream is written directly.
  virtual FileMark MarkFromInternet(const Text& file, const Text& source) = 0;
};

}  // namespace quorvel
