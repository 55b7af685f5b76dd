// NTFS records taken apart byte by byte (little-endian, no alignment assumed), every offset
// checked against the bounds it must stay in.
#include "os/NtfsRecord.h"

#include <cstring>

namespace platform::ntfs {
namespace {

// Values are assembled byte by byte, low byte first, so a pointer of any alignment works; U32 and
// U64 are built from two of the next smaller reads.
std::uint16_t U16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
std::uint64_t U64(const unsigned char* p) {
  return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

bool PowerOfTwo(std::uint64_t n) {
  // Zero is rejected explicitly, since 0 & (0 - 1) is also 0.
  return n != 0 && (n & (n - 1)) == 0;
}

constexpr std::uint32_t kFixupStride = 512;
constexpr std::uint32_t kReparseAttribute = 0x400;  // in $STANDARD_INFORMATION's attributes
constexpr unsigned char kDosNamespace = 2;

}  // namespace

// The low 48 bits are the record number and the top 16 the sequence: 0x0003000000000005 gives
// record 5, sequence 3.
FileRef UnpackRef(std::uint64_t packed) {
  return FileRef{packed & 0xFFFFFFFFFFFFull, static_cast<std::uint16_t>(packed >> 48)};
}

std::optional<Geometry> ParseBootSector(const unsigned char* s, std::size_t size,
                                        std::string& why) {
  if (size < 512 || std::memcmp(s + 3, "NTFS    ", 8) != 0) {
    why = "no NTFS boot sector";
    return std::nullopt;
  }
  if (s[510] != 0x55 || s[511] != 0xAA) {
    why = "the boot sector has no end mark";
    return std::nullopt;
  }
  Geometry g;
  g.bytesPerSector = U16(s + 0x0B);
  // Sectors per cluster: the count itself up to 128, above that a negative power of two.
  const unsigned perCluster = s[0x0D];
  // A byte up to 0x80 is the count itself; 0xF4 gives 256 - 244 = 12, so 2^12 = 4096 sectors.
  // Exponents over 12 give 0, which the power-of-two check below rejects.
  const std::uint64_t sectorsPerCluster = perCluster <= 0x80 ? perCluster
                                          : 256 - perCluster <= 12
                                              ? std::uint64_t{1} << (256 - perCluster)
                                              : 0;
  if (!PowerOfTwo(g.bytesPerSector) || g.bytesPerSector < 256 || g.bytesPerSector > 4096 ||
      !PowerOfTwo(sectorsPerCluster) || sectorsPerCluster > 4096) {
    why = "the boot sector's sector or cluster size is not valid";
    return std::nullopt;
  }
  const std::uint64_t cluster = g.bytesPerSector * sectorsPerCluster;
  if (cluster > (std::uint64_t{2} << 20)) {
    why = "the cluster size is over 2 MiB";
    return std::nullopt;
  }
  g.bytesPerCluster = static_cast<std::uint32_t>(cluster);
  // The boot sector stores sectors, not clusters; sectorsPerCluster is a nonzero power of two by
  // now, so the division is defined.
  g.totalClusters = U64(s + 0x28) / sectorsPerCluster;
  // This keeps totalClusters * cluster, the volume's byte size, from overflowing in later
  // arithmetic.
  if (g.totalClusters > ~std::uint64_t{0} / cluster) {
    why = "the volume's size does not fit in 64 bits";
    return std::nullopt;
  }
  g.mftCluster = U64(s + 0x30);
  const auto perRecord = static_cast<signed char>(s[0x40]);
  // A positive byte counts clusters per record; a negative one is a power of two in bytes, so 0xF6
  // (-10) gives 1024. The -31 bound keeps the shift small.
  const std::uint64_t record = perRecord > 0                      ? perRecord * cluster
                               : perRecord < 0 && perRecord > -31 ? std::uint64_t{1} << -perRecord
                                                                  : 0;
  // At least one 512-byte fixup stride must fit, and 65536 bounds what a caller allocates per
  // record.
  if (!PowerOfTwo(record) || record < kFixupStride || record > 65536) {
    why = "the record size is not valid";
    return std::nullopt;
  }
  g.bytesPerRecord = static_cast<std::uint32_t>(record);
  if (g.mftCluster >= g.totalClusters) {
    why = "the Master File Table starts past the end of the volume";
    return std::nullopt;
  }
  return g;
}

bool DecodeRuns(const unsigned char* data, std::size_t size, std::uint64_t totalClusters,
                std::vector<Run>& runs) {
  std::size_t pos = 0;
  std::int64_t lcn = 0;
  // Each run starts with a header byte: the low nibble is the length's byte count, the high nibble
  // the offset's. Header 0x21 with 18 34 12 reads a length of 0x18 clusters and a delta of 0x1234
  // from the previous run's cluster.
  while (pos < size) {
    const unsigned header = data[pos];
    if (header == 0) return true;
    const std::size_t lengthSize = header & 0xF, offsetSize = header >> 4;
    if (lengthSize == 0 || lengthSize > 8 || offsetSize > 8 ||
        size - pos - 1 < lengthSize + offsetSize)
      return false;
    const unsigned char* p = data + pos + 1;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < lengthSize; ++i) length |= std::uint64_t{p[i]} << (8 * i);
    // A set top bit in the length's last byte would make it negative.
    if (lengthSize < 8 && (p[lengthSize - 1] & 0x80)) return false;  // negative
    if (length == 0) return false;
    Run run{Run::kSparse, length};
    // With no offset bytes the run is a sparse hole, and lcn stays where the previous run left it.
    if (offsetSize > 0) {
      std::uint64_t delta = 0;
      for (std::size_t i = 0; i < offsetSize; ++i)
        delta |= std::uint64_t{p[lengthSize + i]} << (8 * i);
      // One delta byte 0xF0 becomes -16.
      if (offsetSize < 8 && (p[lengthSize + offsetSize - 1] & 0x80))
        delta |= ~std::uint64_t{0} << (8 * offsetSize);  // sign-extend
      // Unsigned addition applies a negative delta; one that goes below cluster 0 wraps to a huge
      // value, which the check below rejects.
      const std::uint64_t next = static_cast<std::uint64_t>(lcn) + delta;
      // A cluster number must land inside the volume, and the run must end inside it too.
      if (next >= totalClusters || length > totalClusters - next) return false;
      lcn = static_cast<std::int64_t>(next);
      run.lcn = next;
    }
    runs.push_back(run);
    pos += 1 + lengthSize + offsetSize;
  }
  // The loop ran out of bytes before a zero header byte.
  return false;  // no end mark inside the bounds
}

bool ApplyFixups(unsigned char* record, std::size_t size) {
  // The update-sequence array's offset is at 4 and its entry count at 6. The count is one for the
  // sequence number plus one per 512 bytes, so a 1024-byte record needs 3. The array must fit
  // before the first sector's last two bytes, which it restores itself.
  const std::size_t offset = U16(record + 4), count = U16(record + 6);
  if (size % kFixupStride != 0 || count != size / kFixupStride + 1 || offset < 8 ||
      offset % 2 != 0 || offset + 2 * count > kFixupStride - 2)
    return false;
  const unsigned char* usa = record + offset;
  // Each sector's last two bytes must equal the sequence number at usa[0..1], or the record was
  // torn; the original bytes are then taken from entry i.
  for (std::size_t i = 1; i < count; ++i) {
    unsigned char* tail = record + i * kFixupStride - 2;
    if (tail[0] != usa[0] || tail[1] != usa[1]) return false;
    tail[0] = usa[2 * i];
    tail[1] = usa[2 * i + 1];
  }
  return true;
}

bool ParseAttributeList(const unsigned char* data, std::size_t size,
                        std::vector<ParsedRecord::ListEntry>& entries) {
  std::size_t pos = 0;
  while (pos < size) {
    if (size - pos < 26) return false;
    const unsigned char* e = data + pos;
    const std::size_t length = U16(e + 4);
    // An entry's length at 4 must be at least the 26-byte minimum, which also guarantees pos
    // advances every round.
    if (length < 26 || length > size - pos) return false;
    ParsedRecord::ListEntry entry;
    entry.type = U32(e);
    entry.named = e[6] != 0;
    entry.lowestVcn = U64(e + 8);
    entry.holder = UnpackRef(U64(e + 16));
    entries.push_back(entry);
    pos += length;
  }
  return true;
}

bool ParseRecord(const unsigned char* r, std::size_t size, std::uint64_t number,
                 const Geometry& geometry, ParsedRecord& out, std::string& why) {
  // Resetting first keeps nothing from an earlier parse; on a false return `out` still holds
  // whatever was read before the failure.
  out = ParsedRecord();
  if (size < 48 || std::memcmp(r, "FILE", 4) != 0) {
    why = "not a file record";
    return false;
  }
  const std::uint16_t flags = U16(r + 22);
  out.inUse = flags & 1;
  out.directory = flags & 2;
  out.sequence = U16(r + 16);
  out.base = UnpackRef(U64(r + 32));
  // A record not in use is reported with its header fields only; its attributes are not read.
  if (!out.inUse) return true;
  const std::size_t used = U32(r + 24), first = U16(r + 20);
  // The first attribute must lie after the 48-byte header and inside the used bytes.
  if (used > size || first < 48 || first >= used) {
    why = "the record's header is not valid";
    return false;
  }
  // Newer records carry their own number; one that names another place is not this record.
  if (U16(r + 4) >= 0x30 && U32(r + 44) != static_cast<std::uint32_t>(number)) {
    why = "the record carries another record's number";
    return false;
  }
  // The walk ends only at a kEnd type; every read is preceded by a check on the bytes left, and
  // each attribute is at least 16 bytes, so off always grows.
  for (std::size_t off = first;;) {
    if (used - off < 4) {
      why = "the attributes run past the record's end";
      return false;
    }
    const unsigned char* a = r + off;
    const std::uint32_t type = U32(a);
    if (type == kEnd) break;
    if (used - off < 16) {
      why = "an attribute header is cut short";
      return false;
    }
    const std::size_t length = U32(a + 4);
    if (length < 16 || length > used - off) {
      why = "an attribute runs past the record's end";
      return false;
    }
    const bool nonResident = a[8] != 0;
    // The name's length counts UTF-16 characters, hence the doubling in the bounds check.
    const std::size_t nameLength = a[9], nameOffset = U16(a + 10);
    if (nameLength > 0 && nameOffset + 2 * nameLength > length) {
      why = "an attribute's name runs past the attribute";
      return false;
    }
    const bool named = nameLength > 0;
    const unsigned char* value = nullptr;
    std::size_t valueLength = 0;
    std::optional<ParsedRecord::NonResident> extent;
    if (!nonResident) {
      if (length < 24) {
        why = "a resident attribute is cut short";
        return false;
      }
      valueLength = U32(a + 16);
      const std::size_t valueOffset = U16(a + 20);
      if (valueOffset > length || valueLength > length - valueOffset) {
        why = "an attribute's value runs past the attribute";
        return false;
      }
      value = a + valueOffset;
    } else if (type == kData || type == kAttributeList) {
      if (length < 64) {
        why = "a non-resident attribute is cut short";
        return false;
      }
      extent.emplace();
      // Lowest VCN at 16, highest at 24, run list offset at 32, real size at 48, initialized size
      // at 56.
      extent->lowestVcn = U64(a + 16);
      extent->highestVcn = U64(a + 24);
      extent->dataSize = U64(a + 48);
      extent->initializedSize = U64(a + 56);
      const std::size_t runsOffset = U16(a + 32);
      if (runsOffset >= length ||
          !DecodeRuns(a + runsOffset, length - runsOffset, geometry.totalClusters, extent->runs)) {
        why = "an attribute's run list is damaged or leaves the volume";
        return false;
      }
    }
    switch (type) {
      case kStandardInformation:
        // $STANDARD_INFORMATION's file attribute flags sit at offset 32, so the value needs at
        // least 36 bytes.
        if (value && valueLength >= 36 && (U32(value + 32) & kReparseAttribute)) out.reparse = true;
        break;
      case kAttributeList:
        if (value) {
          if (!ParseAttributeList(value, valueLength, out.list)) {
            why = "the attribute list is damaged";
            return false;
          }
        } else if (extent) {
          out.listRuns = std::move(extent);
        }
        break;
      case kFileName: {
        // Parent reference at 0, character count at 64, namespace at 65, UTF-16 text from 66: a
        // 5-character name needs 66 + 10 = 76 bytes.
        if (!value || valueLength < 66 || 66 + 2 * std::size_t{value[64]} > valueLength) {
          why = "a file name is damaged";
          return false;
        }
        // Only the DOS-only namespace is skipped; a name shared by both the Win32 and DOS
        // namespaces carries another value and is kept.
        if (value[65] == kDosNamespace) break;
        ParsedRecord::Name name;
        name.parent = UnpackRef(U64(value));
        name.name.resize(value[64]);
        for (std::size_t i = 0; i < name.name.size(); ++i)
          name.name[i] = static_cast<char16_t>(U16(value + 66 + 2 * i));
        out.names.push_back(std::move(name));
        break;
      }
      case kData:
        if (named) break;  // a named stream: not part of the file's length
        if (value) {
          out.dataSize = valueLength;
        } else if (extent) {
          // Only the extent starting at VCN 0 holds the stream's real size; an extent from an
          // extension record keeps dataSize empty but still hands over its runs.
          if (extent->lowestVcn == 0) out.dataSize = extent->dataSize;
          out.data = std::move(extent);
        }
        break;
      case kReparsePoint:
        out.reparse = true;
        break;
      default:
        break;
    }
    off += length;
  }
  return true;
}

}  // namespace platform::ntfs
