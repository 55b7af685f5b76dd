// The screen object: forwards the cursor to the backend and asks it for the monitors.
#include "ui/Screen.h"

#include "ui/Backend.h"

namespace platform {

namespace {
TScreen theScreen;
}  // namespace

TScreen* Screen = &theScreen;

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  CurrentBackend().SetCursor(cursor);
}

std::vector<TRect> TScreen::Monitors() const {
  return CurrentBackend().Monitors();
}

std::vector<TRect> TScreen::WorkAreas() const {
  return CurrentBackend().WorkAreas();
}

}  // namespace platform
