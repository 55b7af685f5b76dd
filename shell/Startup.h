// Start-up of the application object and its four windows, in the order the program needs
// them: the title, then the main window (it becomes the main form and loads the settings in
// its creation event), the folder dialog, the About box and the progress dialog, and the
// scan's hooks wired to them. RunProgram reads the command line, does that, opens a folder or
// scan file named there from the message loop, runs the loop until the main window has
// closed and destroys the forms; main and WinMain only call it. Tests and
// benchmarks run CreateApplicationWindows to get the real windows.
#pragma once

#include <string>
#include <vector>

void CreateApplicationWindows();

// The program's whole run with its command-line arguments (Arguments.h); returns its exit
// status: 0, or 2 for arguments it does not take. --help and --version need no display.
int RunProgram(const std::vector<std::string>& arguments);
