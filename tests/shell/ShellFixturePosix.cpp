// The shell tests' fixture on POSIX: the test's folder from mkdtemp under /tmp, the settings
// file under a private XDG_CONFIG_HOME inside it.
#include <cstdlib>

#include "ShellFixtureSystem.h"

std::filesystem::path MakeTestFolder() {
  char pattern[] = "/tmp/shell_test_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return {};
  return pattern;
}

void UseFreshSettings(const std::filesystem::path& config) {
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// The settings file lies in the test's folder, which goes with it.
void ClearSettings() {}
