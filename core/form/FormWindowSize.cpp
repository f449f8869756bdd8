/*
 * Integer arithmetic that turns a pixel density into the window's size, and a client area back
 * into a layout density.
 */
#include "core/form/FormWindowSize.h"

#include <algorithm>

namespace quorvel {

int RoundHalfToEven(long long numerator, long long denominator) {
  long long quotient = numerator / denominator;
  const long long twice = 2 * (numerator % denominator);
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

WindowSize MainWindowSize(int dpi) {
  // At 120 dpi the width's 662.5 goes to the even 662, giving 782.
  return {RoundHalfToEven(dpi * 530LL, 96) + 120, RoundHalfToEven(dpi * 300LL, 96) + 120};
}

int LayoutDpi(int windowDpi, WindowSize client) {
  int dpi = windowDpi;
  if (client.width > 0 && client.height > 0) {
    // The division rounds down, so the layout does not outgrow the client area.
    dpi = std::min(dpi, client.width * 96 / kDesignClientSize.width);
    dpi = std::min(dpi, client.height * 96 / kDesignClientSize.height);
  }
  // Below the design density the controls would be cut instead.
  return std::max(dpi, 96);
}

}  // namespace quorvel
