// Which stored sizes and positions can give a usable main window on the monitors at hand, and
// how a window too large for its monitor is fitted into it. The settings store applies a stored
// value only when it passes; otherwise the designed one stays. A size must be at least the
// window's smallest usable one and no larger than the largest work area (a monitor without its
// task bars) in that direction. A position must leave some part of the window's title bar (the
// top kTitleBarHeight pixels of its frame) on a monitor; a negative Left on a monitor left of
// the primary one passes. With no monitor known, every size from the smallest one up and every
// position passes.
#pragma once

#include <vector>

#include "ui/Graphics.h"

inline constexpr int kTitleBarHeight = 20;

// `width` true: a Width, judged against the work areas' widths; else a Height. `minimum` is the
// window's smallest usable size in that direction (at least 1 is asked for in any case).
bool UsableWindowSize(int size, int minimum, bool width,
                      const std::vector<platform::TRect>& workAreas);

// Whether a frame at `left`, `top`, `width` pixels wide keeps part of its title bar on a
// monitor.
bool TitleBarOnAMonitor(int left, int top, int width, const std::vector<platform::TRect>& monitors);

// `frame` fitted into the work area it covers most (the first one when it covers none): a side
// longer than the work area's becomes as long as it and starts where it starts; a side that
// fits is left as it is.
platform::TRect FitIntoWorkArea(const platform::TRect& frame,
                                const std::vector<platform::TRect>& workAreas);
