// The density the main window's controls are laid out for.
#include <gtest/gtest.h>

#include "core/form/FormWindowSize.h"

namespace quorvel {
namespace {

// Width and height each allow a density, and the smaller decides, held between 96 and the window's
// own. In the third row the height of 527 gives 133. A client area of 0 by 0 counts as unknown and
// changes nothing.
TEST(LayoutDpi, TheWindowsOwnUnlessItsClientAreaIsTooSmall) {
  struct Case {
    const char* what;
    int windowDpi;
    WindowSize client;
    int layout;
  } cases[] = {
      {"96 dpi, room to spare", 96, {634, 391}, 96},
      {"120 dpi, room for it", 120, {788, 475}, 120},
      {"144 dpi in the fixed window: its height decides", 144, {897, 527}, 133},
      {"144 dpi, its width decides", 144, {820, 600}, 124},
      {"a frame larger than the design never goes below 96", 96, {600, 360}, 96},
      {"no client area known yet", 144, {0, 0}, 144},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutDpi(c.windowDpi, c.client), c.layout) << c.what;
}

}  // namespace
}  // namespace quorvel
