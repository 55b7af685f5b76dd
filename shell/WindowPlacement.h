// Which stored sizes and positions can give a usable main window on the monitors at hand. The
// settings store applies a stored value only when it passes; otherwise the designed one stays.
// A size must be above zero and not far beyond the monitors: at most twice the extent of all of
// them together. A position must leave some part of the window's title bar (the top
// kTitleBarHeight pixels of its frame) on a monitor; a negative Left on a monitor left of the
// primary one passes. With no monitor known, every size above zero and every position passes.
#pragma once

#include <vector>

#include "ui/Graphics.h"

inline constexpr int kTitleBarHeight = 20;

// `width` true: a Width, judged against the monitors' horizontal extent; else a Height.
bool UsableWindowSize(int size, bool width, const std::vector<platform::TRect>& monitors);

// Whether a frame at `left`, `top`, `width` pixels wide keeps part of its title bar on a
// monitor.
bool TitleBarOnAMonitor(int left, int top, int width, const std::vector<platform::TRect>& monitors);
