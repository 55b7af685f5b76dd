// Opens a file of any name for whole-file reading or writing through the C library, the way
// each system takes names (8-bit bytes on POSIX, wide text on Windows). "-" is standard input
// or standard output. A FileHandle owns what it opened and closes it; the standard streams it
// only borrows.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
  FileHandle(FileHandle&& other) noexcept : file_(other.file_), owned_(other.owned_) {
    other.file_ = nullptr;
  }
  FileHandle& operator=(FileHandle&& other) noexcept {
    std::swap(file_, other.file_);
    std::swap(owned_, other.owned_);
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (file_ && owned_) std::fclose(file_);
  }

  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Closes an owned file now, so that a failing close (a full disk) can be told; false then.
  bool Close() {
    std::FILE* file = file_;
    file_ = nullptr;
    return !file || !owned_ || std::fclose(file) == 0;
  }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

// Opens `path` for binary reading ("rb") or writing ("wb"); an empty handle when it can't be
// opened, with errno telling why.
FileHandle OpenFile(const std::string& path, const char* mode);

}  // namespace platform
