#pragma once
// Names chosen by a sender (offered file names, nicks) made into one plain
// file or folder name that neither the client's save dialog nor the file
// system can read as anything else: not a path, a stream, a device, the
// parent folder, a shell link, nor a name the system silently changes. The
// rules follow what web browsers do with download names from hostile servers.
#include <cstddef>

#include "platform/Types.h"

namespace quorvel {

// The longest name of one folder entry, in UTF-16 units.
inline constexpr std::size_t kMaxNameUnits = 255;
// The longest path the client's save dialog takes (MAX_PATH less its zero).
inline constexpr std::size_t kMaxPathUnits = 259;
// The longest folder CreateDirectory makes (MAX_PATH less an 8.3 name).
inline constexpr std::size_t kMaxFolderUnits = 247;

// The offered name as one plain name:
//  - " * / : < > ? \ |, control characters (C0, DEL, C1), unpaired surrogates
//    and the bidirectional overrides that disguise an extension become "_";
//  - leading dots and blanks go (a dialog reads "..x" as the parent folder
//    followed by "x"), trailing dots and blanks go (the file system drops them);
//  - a name left empty becomes "_";
//  - a device name (CON, AUX, NUL.txt, COM0-COM9, LPT0-LPT9, COM¹, ...) gets a
//    leading "_";
//  - an extension the shell acts on when the file is merely listed or opened
//    beside others (.lnk, .local, .url, .scf, .library-ms,
//    .searchConnector-ms, .theme, .themepack, .desktopthemepack,
//    .settingcontent-ms, a class id) gets ".download" appended;
//  - at most kMaxNameUnits units, shortened inside the base so the extension stays.
// An ordinary name, Chinese included, comes back unchanged.
Text SafeOfferedName(const Text& name);

// The nick with " * / : < > ? \ | removed, then made safe as SafeOfferedName
// makes a name; an empty nick stays empty.
Text CleanNick(const Text& nick);

// Windows maps these names to devices whatever extension follows.
bool IsDeviceName(const Text& name);

// name cut to at most maxUnits: inside its base (before the last dot) so the
// extension stays, never between the two halves of a surrogate pair, and
// without a dot or blank left at its end. Empty when no base can be kept.
Text FitName(const Text& name, std::size_t maxUnits);

}  // namespace quorvel
