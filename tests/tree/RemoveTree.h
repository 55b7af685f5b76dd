// Removing a test's tree on disk (POSIX), whatever its depth and path length.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// Removes the tree below the folder `fd` (taken) through file descriptors, so that paths of
// any length can be removed, one level at a time, without recursion.
inline void RemoveContents(int fd) {
  std::vector<std::string> below;  // the folders entered, from `fd`'s folder down
  while (fd >= 0) {
    std::string sub;
    if (DIR* dir = fdopendir(dup(fd))) {
      while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode))
          unlinkat(fd, name.c_str(), 0);
        else if (sub.empty())
          sub = name;
      }
      closedir(dir);
    }
    const int next = sub.empty() ? (below.empty() ? -1 : openat(fd, "..", O_RDONLY | O_DIRECTORY))
                                 : openat(fd, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    close(fd);
    fd = next;
    if (!sub.empty()) {
      below.push_back(sub);
    } else if (fd >= 0) {
      unlinkat(fd, below.back().c_str(), AT_REMOVEDIR);
      below.pop_back();
    }
  }
}

// Removes the folder `path` and everything below it.
inline void RemoveTree(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) RemoveContents(fd);
  rmdir(path.c_str());
}
