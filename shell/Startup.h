// Start-up of the application object and its four windows, in the order the program needs
// them: the title, then the main window (it becomes the main form and loads the settings in
// its creation event), the folder dialog, the About box and the progress dialog, and the
// scan's hooks wired to them. RunProgram does that, runs the message loop until the main
// window has closed and destroys the forms; main and WinMain only call it. Tests and
// benchmarks run CreateApplicationWindows to get the real windows.
#pragma once

void CreateApplicationWindows();

// The program's whole run; returns its exit status.
int RunProgram();
