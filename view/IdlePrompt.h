// The blinking prompt shown while no tree is loaded: "Ready" in red for 1 s, nothing for
// 1 s, "click here" in green for 1 s, nothing for 3 s, round again. Each tick draws its phase
// on the second surface (PaintBox2) and copies it onto the chart area (PaintBox1). The phase
// lives in the main window's PromptState and is never reset, so a timer switched off and on
// again goes on where it stopped. A tick only sets the interval; the main window switches the
// timer on while the chart area is idle (no tree, no scan) and off otherwise, with the interval
// back at kIdlePromptFirstIntervalMs, and its timer handler calls TickIdlePrompt.
#pragma once

#include <cstdint>

#include "ui/Graphics.h"
#include "ui/Timer.h"
#include "view/ChartGeometry.h"

namespace view {

// The timer's interval whenever the prompt (re)appears: its first phase shows almost at once.
inline constexpr unsigned kIdlePromptFirstIntervalMs = 100;

// `prompt` is PaintBox2 with its size; `chart` is PaintBox1's canvas (the same size).
// `windowWidth` and `windowHeight` are the main window's outer size: the clearing fill spans
// them and the surface clips it to itself. Does nothing while `chartShown` (a tree is loaded or
// a scan runs).
void TickIdlePrompt(PaintArea prompt, platform::TCanvas& chart, int windowWidth, int windowHeight,
                    bool chartShown, std::int32_t& promptState, platform::TTimer& timer);

}  // namespace view
