/*
 * Reads a file as the stream of its content. The constructor opens the file, fills the raw buffer
 * once and picks plain, gzip or zstd from its first bytes. Read then drains the raw buffer through
 * the chosen decoder, calling FillRaw each time the buffer empties. Every file call goes through
 * OnSource, which runs it here or on the lane, against a Source that each call shares. Read weighs
 * the bytes it has produced against the bytes it has read to refuse runaway expansion.
 */
#include "os/CompressedInput.h"

#include <zlib.h>
#ifdef OMBRELITH_HAVE_ZSTD
#include <zstd.h>
#endif

#include <cerrno>
#include <cstring>

#include "os/Exception.h"
#include "os/Waiting.h"

namespace platform {

namespace {

// Each FillRaw reads up to this many bytes (256 KiB), and a shorter read marks the end of the
// file.
constexpr std::size_t kRawSize = 1 << 18;
// No expansion check runs below 64 MiB of output, so a 10 KiB file that yields 20 MiB (2000 times)
// is still read.
constexpr std::uint64_t kBombFloor = std::uint64_t{64} << 20;

}  // namespace

// The state of the decompressor in use; none for a plain file.
struct CompressedInput::Decoder {
  z_stream zlib{};
  // Set only while inflate's state needs inflateEnd; cleared when the last gzip member ends.
  bool zlibOpen = false;
#ifdef OMBRELITH_HAVE_ZSTD
  ZSTD_DStream* zstd = nullptr;
  std::size_t zstdHint = 1;  // 0 once a frame is complete: the data may end there
#endif
  ~Decoder() {
    if (zlibOpen) inflateEnd(&zlib);
#ifdef OMBRELITH_HAVE_ZSTD
    if (zstd) ZSTD_freeDStream(zstd);
#endif
  }
};

// Shared, so that a lane call still running after its wait was given up keeps the file and the
// buffer alive.
struct CompressedInput::Source {
  FileHandle file;
  std::unique_ptr<char[]> raw{new char[kRawSize]};
};

template <class F>
auto CompressedInput::OnSource(F call) {
  // The lambda copies the shared_ptr, so the Source outlives this reader if the wait is given up.
  // An empty answer means it was, which Read and the constructor report by throwing InputGivenUp.
  if (!lane_) return call(*source_);
  auto answer = lane_->Await([source = source_, call] { return call(*source); }, waiting_, path_);
  if (!answer) throw InputGivenUp{};
  return *answer;
}

CompressedInput::CompressedInput(const std::string& path, const WaitHooks* waiting)
    : path_(path), waiting_(waiting), source_(std::make_shared<Source>()) {
  raw_ = source_->raw.get();
  if (waiting_) lane_ = std::make_unique<Lane>();
  struct Opened {
    int error = 0;
    long size = 0;
  };
  // The open and the size query run as one call and hand back errno in the result, because errno
  // belongs to the thread that failed.
  const Opened opened = OnSource([path](Source& source) {
    Opened result;
    source.file = OpenFile(path, "rb");
    if (!source.file) {
      result.error = errno;
      return result;
    }
    if (std::fseek(source.file.get(), 0, SEEK_END) == 0) {
      result.size = std::ftell(source.file.get());
      std::rewind(source.file.get());
    }
    return result;
  });
  if (opened.error != 0) Fail(std::strerror(opened.error));
  // A failed ftell (-1, as on a pipe) and an empty file both leave fileSize_ at 0, the "unknown"
  // of FileSize.
  if (opened.size > 0) fileSize_ = static_cast<std::uint64_t>(opened.size);
  // The first bytes must be read before the kind is told. For a plain file, Read starts at rawPos_
  // 0, so those same bytes are also its first content.
  FillRaw();
  const auto* b = reinterpret_cast<const unsigned char*>(raw_);
  decoder_ = std::make_unique<Decoder>();
  if (rawLen_ >= 2 && b[0] == 0x1f && b[1] == 0x8b) {
    kind_ = Kind::kGzip;
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&decoder_->zlib, 16 + MAX_WBITS) != Z_OK) Fail("cannot start gzip");
    decoder_->zlibOpen = true;
  } else if (rawLen_ >= 4 && b[0] == 0x28 && b[1] == 0xb5 && b[2] == 0x2f && b[3] == 0xfd) {
    kind_ = Kind::kZstd;
#ifdef OMBRELITH_HAVE_ZSTD
    decoder_->zstd = ZSTD_createDStream();
    if (!decoder_->zstd || ZSTD_isError(ZSTD_initDStream(decoder_->zstd)))
      Fail("cannot start zstd");
#else
    Fail("zstd-compressed files cannot be read by this build; decompress it first");
#endif
  }
}

CompressedInput::~CompressedInput() {
  // The file closes where it was read: a close on a share that stopped answering can block.
  // After a wait given up, the call still running holds the file and closes it when it ends.
  if (!lane_ || lane_->GivenUp()) return;
  try {
    // The lambda is mutable so it can reset its own copy, dropping the lane's share there; the
    // reader's share is dropped next.
    lane_->Post([source = source_]() mutable { source.reset(); });
    source_.reset();
  } catch (...) {
    // No lane to close it on: it closes here.
  }
}

void CompressedInput::Fail(const std::string& why) const {
  throw Exception(path_ + ": " + why);
}

bool CompressedInput::FillRaw() {
  // Once a short read has marked the end, the file is never read again.
  if (rawEnd_) return false;
  rawPos_ = 0;
  struct Got {
    std::size_t bytes = 0;
    int error = 0;
  };
  const Got got = OnSource([](Source& source) {
    Got result;
    result.bytes = std::fread(source.raw.get(), 1, kRawSize, source.file.get());
    // EIO is used when ferror is set but errno is 0.
    if (result.bytes < kRawSize && std::ferror(source.file.get()))
      result.error = errno ? errno : EIO;
    return result;
  });
  rawLen_ = got.bytes;
  fileRead_ += rawLen_;
  // A short read means either the end of the file or an error. Only the error throws, and both set
  // rawEnd_.
  if (rawLen_ < kRawSize) {
    if (got.error != 0) Fail(std::string("read error: ") + std::strerror(got.error));
    rawEnd_ = true;
  }
  return rawLen_ > 0;
}

std::size_t CompressedInput::Read(char* out, std::size_t size) {
  std::size_t got = 0;
  switch (kind_) {
    case Kind::kPlain:
      // Loops only to refill, so it returns 0 only when FillRaw finds nothing more.
      while (got == 0) {
        if (rawPos_ == rawLen_ && !FillRaw()) return 0;
        got = std::min(size, rawLen_ - rawPos_);
        std::memcpy(out, raw_ + rawPos_, got);
        rawPos_ += got;
      }
      return got;
    case Kind::kGzip: {
      z_stream& z = decoder_->zlib;
      while (got == 0) {
        if (rawPos_ == rawLen_ && !FillRaw()) {
          // Out of input while the stream is still open: the gzip data ended before its trailer.
          if (z.avail_in == 0 && decoder_->zlibOpen) Fail("truncated gzip data");
          return 0;
        }
        z.next_in = reinterpret_cast<Bytef*>(raw_ + rawPos_);
        z.avail_in = static_cast<uInt>(rawLen_ - rawPos_);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = static_cast<uInt>(size);
        const int result = inflate(&z, Z_NO_FLUSH);
        // rawPos_ follows what inflate consumed, so input it left is offered again on the next
        // pass.
        rawPos_ = rawLen_ - z.avail_in;
        got = size - z.avail_out;
        if (result == Z_STREAM_END) {
          // Another gzip member may follow (concatenated files); anything else is the end.
          if (rawPos_ == rawLen_ && !FillRaw()) {
            inflateEnd(&z);
            decoder_->zlibOpen = false;
            kind_ = Kind::kPlain;
            rawPos_ = rawLen_;
            if (got == 0) return 0;
            break;
          }
          inflateReset(&z);
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
          Fail(std::string("damaged gzip data: ") + (z.msg ? z.msg : "inflate failed"));
        }
      }
      break;
    }
    case Kind::kZstd: {
#ifdef OMBRELITH_HAVE_ZSTD
      ZSTD_outBuffer output{out, size, 0};
      std::size_t& hint = decoder_->zstdHint;
      while (output.pos == 0) {
        // At the end of the file the decoder may still hold output: one more call flushes it.
        const bool atEnd = rawPos_ == rawLen_ && !FillRaw();
        // Returns 0 only once the file is done and the last frame has completed; otherwise one
        // more call may flush output the decoder still holds.
        if (atEnd && hint == 0) return 0;
        ZSTD_inBuffer input{raw_ + rawPos_, rawLen_ - rawPos_, 0};
        hint = ZSTD_decompressStream(decoder_->zstd, &output, &input);
        if (ZSTD_isError(hint)) Fail(std::string("damaged zstd data: ") + ZSTD_getErrorName(hint));
        rawPos_ += input.pos;
        // If even that flush gave nothing, the last frame never ended.
        if (atEnd && output.pos == 0) Fail("truncated zstd data");
      }
      got = output.pos;
#endif
      break;
    }
  }
  produced_ += got;
  // Example: after 1 MiB of file has yielded 1536 MiB, 1536 MiB / 1000 is about 1.5 MiB, which is
  // more than 1 MiB read, so the file is refused. A plain file yields about what it reads and
  // never comes near this.
  if (produced_ > kBombFloor && produced_ / kMaxExpansion > fileRead_)
    Fail("decompresses to over " + std::to_string(kMaxExpansion) +
         " times its size: refused as a decompression bomb");
  return got;
}

}  // namespace platform
