#pragma once
// The mark of the Internet zone over the system's attachment services
// (IAttachmentExecute, which also runs the configured virus scanner) and,
// where they are missing or fail, the file's "Zone.Identifier" stream.
#include "platform/IFileOrigin.h"

namespace quorvel::win32 {

class Win32FileOrigin final : public IFileOrigin {
 public:
  FileMark MarkFromInternet(const Text& file, const Text& source) override;
};

}  // namespace quorvel::win32
