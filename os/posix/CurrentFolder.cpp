// The process's working folder on POSIX, as the system gives its bytes.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "os/Paths.h"

namespace platform {

std::string CurrentFolder() {
  std::string folder(256, '\0');
  while (!::getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) throw std::system_error(errno, std::generic_category(), "getcwd");
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

}  // namespace platform
