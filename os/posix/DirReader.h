// Reads a folder's entries from its open descriptor, one at a time: with getdents64 into a
// buffer held in the reader itself on Linux (no second descriptor, no stat of the folder, no
// allocation: a worker keeps its reader on its stack), with readdir on a duplicate elsewhere.
// Used by the listings the passes read and by the read-ahead's workers.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace platform {

class DirReader {
 public:
  // Borrows `fd`, which must stay open while the reader is used.
  explicit DirReader(int fd) : fd_(fd) {
#ifndef __linux__
    dir_ = fdopendir(dup(fd));
    if (!dir_) throw std::system_error(errno, std::generic_category(), "fdopendir");
#endif
  }
  ~DirReader() {
#ifndef __linux__
    closedir(dir_);
#endif
  }
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;

  // How many bytes of entries the last read of the folder brought (0 elsewhere than on Linux).
  std::size_t Buffered() const {
#ifdef __linux__
    return end_;
#else
    return 0;
#endif
  }

  // The next entry (name and directory type), or false at the end. Throws when reading fails.
  bool Read(const char*& name, unsigned char& type) {
#ifdef __linux__
    if (pos_ >= end_) {
      if (done_) return false;
      const ssize_t n = getdents64(fd_, buffer_, sizeof buffer_);
      if (n < 0) throw std::system_error(errno, std::generic_category(), "getdents64");
      if (n == 0) {
        done_ = true;
        return false;
      }
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const auto* e = reinterpret_cast<const dirent64*>(buffer_ + pos_);
    pos_ += e->d_reclen;
#else
    errno = 0;
    const dirent* e = readdir(dir_);
    if (!e) {
      if (errno != 0) throw std::system_error(errno, std::generic_category(), "readdir");
      return false;
    }
#endif
    name = e->d_name;
    type = e->d_type;
    return true;
  }

 private:
  int fd_;
#ifdef __linux__
  alignas(dirent64) char buffer_[32768];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool done_ = false;
#else
  DIR* dir_ = nullptr;
#endif
};

}  // namespace platform
