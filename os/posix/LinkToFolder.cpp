// Whether a path is a symbolic link to a folder: lstat sees the link, stat its target.
#include <sys/stat.h>

#include "os/Paths.h"

namespace platform {

bool IsLinkToFolder(const std::string& path) {
  struct stat own {};
  struct stat target {};
  return lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode) &&
         stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

}  // namespace platform
