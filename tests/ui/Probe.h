// What a backend shows, read back for the layer's tests: the only part of the suite written
// once per backend (qt/Probe.cpp reads the widgets, win32/Probe.cpp the screen).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"

namespace platform::testing {

// The pixels a paint box shows now, after its pending paints, as 0x00BBGGRR colours.
class ShownPixels {
 public:
  ShownPixels(int width, int height, std::vector<TColor> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  TColor At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<TColor> pixels_;
};

ShownPixels Shown(TPaintBox& box);

// A pixel of the box's own picture, also where another control lies over it.
TColor Backing(TPaintBox& box, int x, int y);

// Puts the form where its pixels can be read: on screen for Win32; Qt draws a widget for
// reading whether it is shown or not.
void PresentForProbe(TCustomForm& form);

// Runs the events that are waiting, then waits at most `ms` for more.
void PumpEvents(int ms);

}  // namespace platform::testing
