// The paint box's answer to screen readers on Windows (MSAA; Win32Accessible.cpp).
#pragma once

#include "ui/win32/Win32Peers.h"

#include <oleacc.h>

namespace platform::win32 {

// An IAccessible for the paint box `box` listing `listener`'s items, holding one reference.
IAccessible* NewPaintBoxAccessible(HWND box, MouseListener& listener);

// The answer to WM_GETOBJECT for a paint box: for OBJID_CLIENT an IAccessible listing the
// listener's items, otherwise 0 (the system's own answer).
LRESULT AnswerGetObject(HWND box, MouseListener& listener, WPARAM wp, LPARAM lp);

}  // namespace platform::win32
