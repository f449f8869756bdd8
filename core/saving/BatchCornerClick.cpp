#include "core/saving/BatchCornerClick.h"

#include "platform/Primitives.h"
#include "platform/QQClient.h"
#include "platform/WindowSpace.h"

namespace quorvel {

void ClickBatchCorner(Platform& p, HWnd chat) {
  // The corner is the client's own, in the window's coordinates, in which
  // the client reads the click.
  const WindowSpace space = MeasureWindowSpace(p, chat).value_or(WindowSpace{});
  PostMouseClick(p, chat, space.rect.Width() - qq::kBatchClickFromRight,
                 space.rect.Height() - qq::kBatchClickFromBottom, true);
}

}  // namespace quorvel
