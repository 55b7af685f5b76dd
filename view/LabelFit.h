// Fits a band's label into its column: the name is shortened with an ellipsis until the whole
// label fits, and the size part always stays whole, so "a-very-long-name : 191.6M" becomes
// "a-very-l… : 191.6M" rather than losing its number. Widths come from the caller's measure
// (the canvas's font), so the same rule serves every backend and the tests.
#pragma once

#include <functional>
#include <string>

namespace view {

// The pixel width of a text in the font it will be drawn in.
using MeasureText = std::function<int(const std::string& text)>;

// name + " : " + size when it is at most `width` pixels wide; otherwise the longest start of
// the name (cut between characters, never inside one or inside an escape such as "\u202E")
// followed by "…" that lets the label fit; then "… : " + size; then the size alone.
std::string FitLabel(const std::string& name, const std::string& size, int width,
                     const MeasureText& measure);

}  // namespace view
