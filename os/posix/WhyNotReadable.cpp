#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/FileSystem.h"

namespace platform {

std::string WhyNotReadable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  // It opens now: the listing itself fails, or the folder came back since.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return std::strerror(error);
  }
  // It lists: then an entry may be what cannot be read.
  int error = 0;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (!error && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      error = errno;
    errno = 0;
  }
  if (errno) error = errno;
  ::closedir(dir);
  return error ? std::strerror(error) : "it could not be read at the time of the scan";
}

}  // namespace platform
