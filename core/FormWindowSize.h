#pragma once
// The main window's fixed size for the screen's pixels per inch.
namespace qv {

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

}  // namespace qv
