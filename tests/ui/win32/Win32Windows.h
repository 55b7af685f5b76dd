// The native windows behind the layer's forms and controls, for the Win32-only tests and the
// Win32 pixel probe.
#pragma once

#include "ui/Forms.h"
#include "ui/win32/Win32Peers.h"

namespace platform::testing {

HWND FormWindow(TCustomForm& form);
HWND ControlWindow(TControl& control);

}  // namespace platform::testing
