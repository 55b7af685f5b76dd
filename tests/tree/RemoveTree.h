// Removing a test's tree on disk (POSIX), whatever its depth and path length.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// Removes the files of the folder `fd` (borrowed) and returns the names of its sub-folders.
inline std::vector<std::string> RemoveFilesOf(int fd) {
  std::vector<std::string> folders;
  if (DIR* dir = fdopendir(dup(fd))) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode))
        folders.push_back(name);
      else
        unlinkat(fd, name.c_str(), 0);
    }
    closedir(dir);
  }
  return folders;
}

// Removes the tree below the folder `fd` (taken) through file descriptors, so that paths of
// any length can be removed, one level at a time, without recursion. Each folder is listed
// once, however wide: its sub-folders wait by name while the walk is below one of them.
inline void RemoveContents(int fd) {
  std::vector<std::vector<std::string>> pending{RemoveFilesOf(fd)};  // per level entered
  while (fd >= 0) {
    std::vector<std::string>& folders = pending.back();
    if (!folders.empty()) {
      const int next = openat(fd, folders.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (next < 0) {
        folders.pop_back();
        continue;
      }
      close(fd);
      fd = next;
      pending.push_back(RemoveFilesOf(fd));
      continue;
    }
    pending.pop_back();
    const int up = pending.empty() ? -1 : openat(fd, "..", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = up;
    if (fd >= 0) {
      unlinkat(fd, pending.back().back().c_str(), AT_REMOVEDIR);
      pending.back().pop_back();
    }
  }
}

// Removes the folder `path` and everything below it.
inline void RemoveTree(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) RemoveContents(fd);
  rmdir(path.c_str());
}
