#include "os/CompressedInput.h"

#include <zlib.h>
#ifdef OMBRELITH_HAVE_ZSTD
#include <zstd.h>
#endif

#include <cerrno>
#include <cstring>

#include "os/Exception.h"

namespace platform {

namespace {

constexpr std::size_t kRawSize = 1 << 18;
constexpr std::uint64_t kBombFloor = std::uint64_t{64} << 20;

}  // namespace

// The state of the decompressor in use; none for a plain file.
struct CompressedInput::Decoder {
  z_stream zlib{};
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

CompressedInput::CompressedInput(const std::string& path)
    : path_(path), file_(OpenFile(path, "rb")), raw_(new char[kRawSize]) {
  if (!file_) Fail(std::strerror(errno));
  if (std::fseek(file_.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file_.get());
    if (size > 0) fileSize_ = static_cast<std::uint64_t>(size);
    std::rewind(file_.get());
  }
  FillRaw();
  const auto* b = reinterpret_cast<const unsigned char*>(raw_.get());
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

CompressedInput::~CompressedInput() = default;

void CompressedInput::Fail(const std::string& why) const {
  throw Exception(path_ + ": " + why);
}

bool CompressedInput::FillRaw() {
  if (rawEnd_) return false;
  rawPos_ = 0;
  rawLen_ = std::fread(raw_.get(), 1, kRawSize, file_.get());
  fileRead_ += rawLen_;
  if (rawLen_ < kRawSize) {
    if (std::ferror(file_.get())) Fail(std::string("read error: ") + std::strerror(errno));
    rawEnd_ = true;
  }
  return rawLen_ > 0;
}

std::size_t CompressedInput::Read(char* out, std::size_t size) {
  std::size_t got = 0;
  switch (kind_) {
    case Kind::kPlain:
      while (got == 0) {
        if (rawPos_ == rawLen_ && !FillRaw()) return 0;
        got = std::min(size, rawLen_ - rawPos_);
        std::memcpy(out, raw_.get() + rawPos_, got);
        rawPos_ += got;
      }
      return got;
    case Kind::kGzip: {
      z_stream& z = decoder_->zlib;
      while (got == 0) {
        if (rawPos_ == rawLen_ && !FillRaw()) {
          if (z.avail_in == 0 && decoder_->zlibOpen) Fail("truncated gzip data");
          return 0;
        }
        z.next_in = reinterpret_cast<Bytef*>(raw_.get() + rawPos_);
        z.avail_in = static_cast<uInt>(rawLen_ - rawPos_);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = static_cast<uInt>(size);
        const int result = inflate(&z, Z_NO_FLUSH);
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
        if (atEnd && hint == 0) return 0;
        ZSTD_inBuffer input{raw_.get() + rawPos_, rawLen_ - rawPos_, 0};
        hint = ZSTD_decompressStream(decoder_->zstd, &output, &input);
        if (ZSTD_isError(hint)) Fail(std::string("damaged zstd data: ") + ZSTD_getErrorName(hint));
        rawPos_ += input.pos;
        if (atEnd && output.pos == 0) Fail("truncated zstd data");
      }
      got = output.pos;
#endif
      break;
    }
  }
  produced_ += got;
  if (produced_ > kBombFloor && produced_ / kMaxExpansion > fileRead_)
    Fail("decompresses to over " + std::to_string(kMaxExpansion) +
         " times its size: refused as a decompression bomb");
  return got;
}

}  // namespace platform
