// The settings kept for the current user under one key: the main window's placement (read at
// start, written at exit unless maximized: the normal placement, also of a minimized window) and
// the folder of the last scan started (written when a scan starts, read at start into the main
// window's FolderPath). Each call opens and closes the key itself. A value of the wrong type or a
// failing write raises the registry's error naming the value.
#pragma once

#include <string>

namespace platform {
class TCustomForm;
}
class TDuForm;

// The relative key path all four use.
std::string SettingsKeyPath();

// "Left", "Top", "Width", "Height" into the main window (Application->MainForm()), each as
// stored unless it cannot give a usable window (WindowPlacement.h): then the designed one stays.
// A window that ends up larger than its work area is fitted into it.
void LoadPlacement();
// "Path", or "" when none is stored.
std::string LoadFolderPath();
// The window's normal placement (where a minimized one is restored to), unless it is maximized.
void SavePlacement(platform::TCustomForm& form);
// The window's FolderPath as "Path".
void SaveFolderPath(TDuForm& form);
