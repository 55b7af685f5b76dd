// The screen object: the mouse cursor shown over every window of the application, and the
// monitors windows can be placed on.
#pragma once

#include <vector>

#include "ui/Graphics.h"
#include "ui/Object.h"
#include "ui/UiTypes.h"

namespace platform {

class TScreen : public TObject {
 public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // Every monitor's rectangle in screen coordinates.
  std::vector<TRect> Monitors() const;
  // Each monitor's work area (the part windows are placed in), in the same order.
  std::vector<TRect> WorkAreas() const;

 private:
  TCursor cursor_ = crDefault;
};

extern TScreen* Screen;

}  // namespace platform
