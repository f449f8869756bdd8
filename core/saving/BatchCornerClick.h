#pragma once
// The click in the chat's lower right corner that saves every offer of the
// chat at once (the client's "save all" button, which the accessible tree
// does not show).
#include "platform/Platform.h"

namespace quorvel {

void ClickBatchCorner(Platform& p, HWnd chat);

}  // namespace quorvel
