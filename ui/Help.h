// The help seam: the main window starts help when it is created, opens the help file from
// Help > Index, and closes every help window and ends help when it is destroyed. Each backend
// implements it: ui/qt/QtHelp.cpp shows the file in its own Qt window, ui/win32/HelpWin32.cpp
// hands it to the system's HTML Help. A bare file name is looked up beside the executable and
// in the installed data folder (os/HelpPath.h), never in the current folder. Failures show
// nothing and raise nothing.
#pragma once

#include <cstdint>

namespace platform {

// Help started for as long as it lives. The system's HTML Help is told when the program
// starts and stops using it; the Qt help windows need no start.
class HelpSession {
 public:
  HelpSession();
  ~HelpSession();
  HelpSession(const HelpSession&) = delete;
  HelpSession& operator=(const HelpSession&) = delete;

 private:
  [[maybe_unused]] std::uint32_t cookie_ = 0;  // what the system's HTML Help hands out
};

// Shows the help file `file` at its default topic in a help window (the one already showing
// it, if any). True when a window shows it; false for a null, missing or unreadable file.
bool OpenHelpFile(const char* file);

// Closes every help window OpenHelpFile opened.
void CloseHelpWindows();

}  // namespace platform
