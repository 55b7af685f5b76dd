// The running executable's folder on Windows, from the module's own file name.
#include <windows.h>

#include <string>
#include <vector>

#include "os/HelpPath.h"

namespace platform {

std::filesystem::path ExecutableFolder() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size())
      return std::filesystem::path(std::string(buffer.data(), length)).parent_path();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
