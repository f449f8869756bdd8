/*
 * Scales the main window with the screen's pixels per inch in whole-number arithmetic, then adds a
 * fixed, unscaled margin.
 */
#include "core/FormWindowSize.h"

namespace qv {

int RoundHalfToEven(long long numerator, long long denominator) {
  long long quotient = numerator / denominator;
  const long long twice = 2 * (numerator % denominator);
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

WindowSize MainWindowSize(int dpi) {
  // At 120 dpi the width is 662.5, rounded to 662, plus 120 = 782; the height is 375 + 120 = 495.
  return {RoundHalfToEven(dpi * 530LL, 96) + 120, RoundHalfToEven(dpi * 300LL, 96) + 120};
}

}  // namespace qv
