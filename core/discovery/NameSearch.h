#pragma once
// Whether a window still shows an accessible element of a given name outside
// the chat's message view and its search boxes: the client lists a transfer
// by its file name until the file has arrived.
#include <memory>
#include <set>

#include "platform/Platform.h"

namespace quorvel {

// False for a closed window, a window without an accessible object, or on a
// thread where the platform refuses the object. Joins no apartment itself.
bool FindAccNameInWindow(Platform& p, HWnd window, const Text& name);

// The recursive part: the elements below object, never object itself. window
// is only carried along.
bool FindAccName(Platform& p, HWnd window, const std::shared_ptr<IAccessible>& object, const Text& name);

// Which of names the window still lists, from one walk that ends once all
// are found: a chat with many transfers costs one walk a look, not one each.
// Empty for a closed window or one without an accessible object. Joins no
// apartment itself.
std::set<Text> ListedNamesInWindow(Platform& p, HWnd window, const std::set<Text>& names);

}  // namespace quorvel
