#pragma once
// The main window's fixed size for the screen's pixels per inch.
namespace quorvel {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// numerator / denominator rounded to the nearest whole number, halves to the
// even neighbour (positive values).
int RoundHalfToEven(long long numerator, long long denominator);

// height = round(dpi × 300 / 96) + 120, width = round(dpi × 530 / 96) + 120.
WindowSize MainWindowSize(int dpi);

// The controls are placed for a client area of this size at 96 dpi.
inline constexpr WindowSize kDesignClientSize{630, 380};

// The density the controls are laid out for: the window's own, unless its
// client area is too small for the controls at that density (the fixed
// window grows by less than the density at high settings, its frame by
// more), then the largest that fits, so that every control stays whole.
int LayoutDpi(int windowDpi, WindowSize client);

}  // namespace quorvel
