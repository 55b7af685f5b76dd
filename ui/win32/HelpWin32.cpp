// The help seam on Windows: the system's HTML Help (hhctrl.ocx, loaded by mingw's libhtmlhelp
// on first use). A bare file name is turned into the full path of the file beside the
// executable first, so HTML Help never looks in the current folder; a file that isn't there
// shows nothing. The path stays wide text from the module's file name to HtmlHelpW, so a
// folder named in any script is found. The system header's HtmlHelp and HH_* macros stay in this
// file.
#include "os/win32/Handles.h"

#include <htmlhelp.h>

#include <string>

#include "os/HelpPath.h"
#include "ui/Help.h"

namespace platform {

HelpSession::HelpSession() {
  DWORD cookie = 0;
  ::HtmlHelpA(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie));
  cookie_ = cookie;
}

HelpSession::~HelpSession() {
  ::HtmlHelpA(nullptr, nullptr, HH_UNINITIALIZE, static_cast<DWORD_PTR>(cookie_));
}

bool OpenHelpFile(const char* file) {
  if (!file) return false;
  const std::wstring path = ResolveHelpPath(file).wstring();
  if (path.empty()) return false;
  return ::HtmlHelpW(nullptr, path.c_str(), HH_DISPLAY_TOPIC, 0) != nullptr;
}

void CloseHelpWindows() {
  ::HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

}  // namespace platform
