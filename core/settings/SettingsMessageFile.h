#pragma once
// The reply files ("EdtSatrtMsg.dat", "EdtEndMsg.dat", "EdtFailMsg.dat"): a
// memo's lines, each ended by CR LF, replaced whole or not at all.
#include <optional>
#include <vector>

#include "platform/ICodePage.h"
#include "platform/IFileSystem.h"

namespace quorvel {

inline constexpr char16_t kMessageFileExtension[] = u".dat";

struct MessageFileRead {
  bool ok = true;                        // false: the file exists but cannot be read
  std::optional<std::vector<Text>> lines;  // none when there is no file
};

MessageFileRead ReadMessageFile(IFileSystem& files, ICodePage& codePage, const Text& path);

// An empty memo gives an empty file.
bool WriteMessageFile(IFileSystem& files, ICodePage& codePage, const Text& path, const std::vector<Text>& lines);

}  // namespace quorvel
