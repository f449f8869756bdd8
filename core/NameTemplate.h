#pragma once
// Nicks from chat titles, name templates, and targets that never collide with
// what is already on disk.
#include <functional>

#include "core/UnitDefine.h"
#include "platform/Platform.h"

namespace qv {

// "张三等3人会话" gives "张三"; a plain contact title is kept whole.
Text ChatTitleToNick(const Text& title);

// Replaces "<日期>", "<昵称>", "<QQ>", "<年>", "<月>", "<日>", "<文件名>" in that
// order. The nick loses the characters a file name may not hold; the offered
// name, chosen by the sender, is reduced to a plain name (SafeOfferedName).
Text ExpandNameTemplate(Platform& p, const Text& tmpl, const TSaveFile& offer);

// Whether a path is given to a transfer that is still running.
using TargetInUse = std::function<bool(const Text& path)>;

// A target in folder for name that replaces nothing, neither what stands on
// disk nor what inUse names: files are numbered "a(1).txt", folders
// "photos(1)\". Creates the folder (and a numbered folder).
Text UniqueTargetName(Platform& p, const Text& folder, const Text& name, const TargetInUse& inUse = {});

// The nick with " * / : < > ? \ | removed, then made safe as one name.
Text CleanNick(const Text& nick);

// The offered name as one plain file or folder name: characters that address
// paths, streams or wildcards become "_", trailing dots and blanks go, a name
// of dots alone becomes "_", and a device name (CON, NUL.txt, COM1, ...) gets a
// leading "_". An ordinary name comes back unchanged.
Text SafeOfferedName(const Text& name);

}  // namespace qv
