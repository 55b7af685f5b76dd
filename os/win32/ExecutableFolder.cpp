// The running executable's folder on Windows, from the module's own file name, read as wide
// text: the path is built from UTF-16, so a folder named in any script survives whatever the
// C library takes 8-bit text for.
#include <windows.h>

#include <string>
#include <vector>

#include "os/HelpPath.h"

namespace platform {

std::filesystem::path ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size())
      return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
