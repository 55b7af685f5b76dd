// A file read from start to end as the bytes it stands for: plain files as they are, gzip and
// zstd files decompressed on the fly. The kind is told from the first bytes, never from the
// name. Memory stays at two fixed buffers whatever the file's size, and a file that
// decompresses to more than kMaxExpansion times its own size past the first 64 MiB is refused
// as a decompression bomb rather than read for ever.
//
// Given WaitHooks, the file's opening and each read of its bytes run on a lane (Waiting.h)
// while the caller waits pumping, so a file on a share that stopped answering holds up no
// window. The lane's calls share only the open file and the raw buffer, which they keep alive
// themselves: a read given up (a Stop) goes on alone, and the reader is told by InputGivenUp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/OpenFile.h"

namespace platform {

class Lane;
struct WaitHooks;

// Thrown by a CompressedInput whose wait for the file was given up. Not an error of the file.
struct InputGivenUp {};

class CompressedInput {
 public:
  enum class Kind { kPlain, kGzip, kZstd };
  static constexpr std::uint64_t kMaxExpansion = 1000;

  // Opens `path` ("-": standard input), off the calling thread with `waiting` (borrowed, for
  // the reader's life). Throws platform::Exception naming the file and why.
  explicit CompressedInput(const std::string& path, const WaitHooks* waiting = nullptr);
  ~CompressedInput();
  CompressedInput(const CompressedInput&) = delete;
  CompressedInput& operator=(const CompressedInput&) = delete;

  // Up to `size` bytes of the content into `out`; 0 only at its end. Throws
  // platform::Exception on a read error or damaged compressed data.
  std::size_t Read(char* out, std::size_t size);

  Kind kind() const { return kind_; }
  // Bytes of the file itself read so far, and its size (0 when unknown, as for a pipe): the
  // measure of progress.
  std::uint64_t FileBytesRead() const { return fileRead_; }
  std::uint64_t FileSize() const { return fileSize_; }

 private:
  struct Decoder;
  struct Source;

  // Runs `call` (on the source) where the file's calls run: here, or on the lane.
  template <class F>
  auto OnSource(F call);
  // Refills the raw buffer; false at the end of the file.
  bool FillRaw();
  [[noreturn]] void Fail(const std::string& why) const;

  std::string path_;
  const WaitHooks* waiting_;
  std::unique_ptr<Lane> lane_;      // with waiting_
  std::shared_ptr<Source> source_;  // the file and the raw buffer, shared with the lane's calls
  Kind kind_ = Kind::kPlain;
  char* raw_ = nullptr;  // source_'s buffer
  std::size_t rawPos_ = 0, rawLen_ = 0;
  bool rawEnd_ = false;
  std::uint64_t fileRead_ = 0, fileSize_ = 0, produced_ = 0;
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace platform
