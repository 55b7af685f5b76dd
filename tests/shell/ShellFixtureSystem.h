// The part of the shell tests' fixture that differs by system: where a test's temporary folder
// is made and where the settings are kept (ShellFixturePosix.cpp, ShellFixtureWin32.cpp).
#pragma once

#include <filesystem>

// A fresh, empty folder for one test's files; removed by the fixture afterwards.
std::filesystem::path MakeTestFolder();

// Makes the program's settings start empty: a settings folder of its own at `config` (POSIX,
// through XDG_CONFIG_HOME), or the settings key removed (Windows, where `config` is unused).
void UseFreshSettings(const std::filesystem::path& config);

// Removes what the test stored in the settings outside its temporary folder.
void ClearSettings();
