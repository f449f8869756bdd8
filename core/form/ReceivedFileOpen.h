#pragma once
// A double click on a record of the page "接收记录" opens its received file,
// as a careful browser opens a download: a document opens with the shell, a
// type that runs code when opened shows in its folder instead.
#include <vector>

#include "platform/Platform.h"

namespace quorvel {

enum class ReceivedFileAction {
  Nothing,       // no file there: moved, deleted, a folder, or no target
  Open,          // the shell opens it with its program
  ShowInFolder,  // Explorer shows it selected in its folder; nothing runs
};

// Whether opening a file of this name runs code, or has the shell act for
// it: programs, scripts, installers, shortcuts, control panel items, help
// and HTML applications, registry files, macro-enabled Office files, disk
// images whose contents escape the mark of origin, the shell types that act
// when merely listed, and any name ending in ".download". At least the
// system's own list of high-risk types (Windows' attachment services) is
// here; the name is taken as the file system keeps it (trailing dots and
// blanks dropped), its extension compared without letter case.
bool RunsCodeWhenOpened(const Text& fileName);

// The extensions RunsCodeWhenOpened knows, each with its dot and in lower
// case (".exe", ".download"), in the order of its list: what the receive
// rules offer to refuse. A class id in place of an extension is no type.
std::vector<Text> RunsCodeTypes();

// What a double click does with the record's "File".
ReceivedFileAction ReceivedFileActionFor(Platform& p, const Text& file);

// OpenReceivedFile for the record whose "File" column is file; true when
// the shell was asked to open or show it.
bool OpenReceivedFile(Platform& p, const Text& file);

}  // namespace quorvel
