#pragma once
// Every received file is marked as from the Internet, as a browser marks a
// download (platform/IFileOrigin.h), with a source that names the chat it
// came from; the files inside a received folder too. The mark is asked for
// where a file is decided received: by the completion watcher, and for rows
// whose transfer ended while the program was away.
#include <optional>

#include "platform/Platform.h"

namespace quorvel {

// The files of a folder deeper than this are not looked for: no client
// writes such a tree, and the walk must end.
inline constexpr int kMarkFolderDepth = 64;

// Where the file came from, as the mark records it: the chat with nick in
// the QQ account qq, as "qq-chat:" + qq + "/" + nick, every character that is
// not a letter, digit, "-", ".", "_" or "~" written as %XX of its UTF-8 bytes.
// Printable ASCII without blanks, so no nick can add a line to the mark.
Text ChatSourceText(const Text& qq, const Text& nick);

// Marks target: a file, or every file inside a folder and its folders. The
// file is never touched otherwise. None when all of it carries the mark;
// else the note for the row, which says what was not marked and why.
std::optional<Text> MarkReceivedFromChat(Platform& p, const Text& target, const Text& qq, const Text& nick);

}  // namespace quorvel
