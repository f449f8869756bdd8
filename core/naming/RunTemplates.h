#pragma once
// The folder and file templates of a run, as switching on captures them.
#include "platform/Types.h"

namespace quorvel {

inline constexpr char16_t kFileNameToken[] = u"<文件名>";

// The storage folder, followed by the folder template and "\" only when the
// template is not blank; the template itself goes in untrimmed.
Text RunSavePath(const Text& storageFolder, const Text& folderTemplate);

// A file template is kept only when nothing follows its first "<文件名>";
// any other template becomes "<文件名>".
Text WellFormedFileTemplate(const Text& fileTemplate);

}  // namespace quorvel
