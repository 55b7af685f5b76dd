// Names as the chart shows them: a file name may hold any byte but '/' (or '\' on Windows),
// so it may hold controls that would reorder, hide or break the text drawn around it. Every
// character that draws nothing or steers the layout is shown as a visible escape instead, the
// way file managers show such names, and is never obeyed: a newline reads "<U+000A>", a
// right-to-left override "<U+202E>". Bytes that are not UTF-8 pass through unchanged; the
// backend shows them as U+FFFD (ui/Backend.h).
#pragma once

#include <string>

namespace view {

std::string VisibleName(const std::string& name);

// True when the text holds a letter written right to left (Hebrew, Arabic, ...).
bool HasRightToLeft(const std::string& text);

}  // namespace view
