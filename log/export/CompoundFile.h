#pragma once
// An OLE2 compound file (version 3, 512-byte sectors) holding one stream, the
// container of a binary Excel workbook.
#include <string>

#include "platform/Types.h"

namespace quorvel {

std::string WrapInCompoundFile(const Text& streamName, std::string stream);

}  // namespace quorvel
