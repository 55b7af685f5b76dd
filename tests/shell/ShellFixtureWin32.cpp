// The shell tests' fixture on Windows: the test's folder under the user's temporary folder,
// the settings in the real registry key, cleared before and after each test.
#include <string>

#include "ShellFixtureSystem.h"

#include <windows.h>

std::filesystem::path MakeTestFolder() {
  char tmp[MAX_PATH];
  if (GetTempPathA(MAX_PATH, tmp) == 0) return {};
  const std::filesystem::path folder =
      std::filesystem::path(tmp) / ("shell_test_" + std::to_string(GetCurrentProcessId()));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

void UseFreshSettings(const std::filesystem::path&) {
  ClearSettings();
}

void ClearSettings() {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Halvardyn\\Ombrelith");
}
