/*
 * "-" opens stdout for a mode containing 'w', else stdin; other paths go to fopen.
 */
#include "os/OpenFile.h"

#include <cstring>

namespace platform {

FileHandle OpenFile(const std::string& path, const char* mode) {
  if (path == "-") return {std::strchr(mode, 'w') ? stdout : stdin, false};
  return {std::fopen(path.c_str(), mode), true};
}

}  // namespace platform
