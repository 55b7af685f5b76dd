// The running executable's folder on Linux: the link /proc/self/exe names the program.
#include <system_error>

#include "os/HelpPath.h"

namespace platform {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.is_absolute()) return {};
  return exe.parent_path();
}

}  // namespace platform
