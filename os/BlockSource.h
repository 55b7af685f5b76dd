// The block-reading seam under the NTFS Master File Table reader (NtfsMft.h): a volume, an
// image file or a test's bytes in memory, read by offset. The Windows volume reader
// (win32/VolumeReader.h) is the system's one; tests and the image tool bring their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::ntfs {

// Reads bytes of a volume. The reader asks only for whole sectors: offsets and sizes are
// multiples of 512 (whole clusters once the geometry is known, 4 KiB for the boot sector), into
// a buffer aligned to 4 KiB. Throws platform::Exception when the bytes cannot be read.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) = 0;
};

}  // namespace platform::ntfs
