// A small NTFS volume built byte by byte, for what no formatting tool makes: 512-byte records, a
// table so fragmented that its own record needs an $ATTRIBUTE_LIST and an extension record to
// map it, and damaged records. Every layout holds the same files (kExpected), so every geometry
// must give the same tree. Shared by the table reader's tests and the scan session's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "os/NtfsMft.h"

namespace handbuilt {

using Bytes = std::vector<unsigned char>;

constexpr std::uint64_t kSector = 512;  // also the cluster size of these volumes
constexpr std::uint64_t kTotalClusters = 4096;
constexpr std::uint64_t kMftCluster = 64;
constexpr std::uint64_t kSecondExtentCluster = 1024;
constexpr std::uint64_t kRecords = 40;
constexpr std::uint64_t kFirstExtentRecords = 24;

inline void Put(Bytes& b, std::size_t at, std::uint64_t value, int bytes) {
  if (b.size() < at + bytes) b.resize(at + bytes);
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void Align8(Bytes& b) {
  b.resize((b.size() + 7) / 8 * 8);
}
inline void PutName(Bytes& b, std::size_t at, const std::u16string& name) {
  for (std::size_t i = 0; i < name.size(); ++i) Put(b, at + 2 * i, name[i], 2);
}

inline Bytes Resident(std::uint32_t type, const Bytes& value, const std::u16string& name = u"") {
  Bytes a(24);
  Put(a, 0, type, 4);
  a[9] = static_cast<unsigned char>(name.size());
  Put(a, 10, 24, 2);
  PutName(a, 24, name);
  Align8(a);
  Put(a, 16, value.size(), 4);
  Put(a, 20, a.size(), 2);
  a.insert(a.end(), value.begin(), value.end());
  Align8(a);
  Put(a, 4, a.size(), 4);
  return a;
}

struct RunSpec {
  std::uint64_t lcn;  // ntfs::Run::kSparse for a hole
  std::uint64_t length;
};
// Run lists as the file system writes them: each cluster relative to the one before.
inline Bytes Runs(const std::vector<RunSpec>& runs) {
  Bytes b;
  std::int64_t previous = 0;
  for (const RunSpec& run : runs) {
    const bool sparse = run.lcn == platform::ntfs::Run::kSparse;
    b.push_back(sparse ? 0x04 : 0x44);
    const std::size_t at = b.size();
    Put(b, at, run.length, 4);
    if (!sparse) {
      Put(b, at + 4, static_cast<std::uint64_t>(static_cast<std::int64_t>(run.lcn) - previous), 4);
      previous = static_cast<std::int64_t>(run.lcn);
    }
  }
  b.push_back(0);
  return b;
}

inline Bytes NonResident(std::uint32_t type, std::uint64_t lowestVcn, std::uint64_t highestVcn,
                         const Bytes& runs, std::uint64_t size, const std::u16string& name = u"") {
  Bytes a(64);
  Put(a, 0, type, 4);
  a[8] = 1;
  a[9] = static_cast<unsigned char>(name.size());
  Put(a, 10, 64, 2);
  Put(a, 16, lowestVcn, 8);
  Put(a, 24, highestVcn, 8);
  PutName(a, 64, name);
  Align8(a);
  Put(a, 32, a.size(), 2);
  const std::uint64_t allocated = (highestVcn + 1) * kSector;
  Put(a, 40, allocated, 8);
  Put(a, 48, size, 8);
  Put(a, 56, size, 8);
  a.insert(a.end(), runs.begin(), runs.end());
  Align8(a);
  Put(a, 4, a.size(), 4);
  return a;
}

inline Bytes FileName(std::uint64_t parent, std::uint16_t parentSequence,
                      const std::u16string& name, unsigned char nameSpace = 1) {
  Bytes v(66);
  Put(v, 0, parent | std::uint64_t{parentSequence} << 48, 8);
  v[64] = static_cast<unsigned char>(name.size());
  v[65] = nameSpace;
  PutName(v, 66, name);
  return Resident(platform::ntfs::kFileName, v);
}

inline Bytes Filled(std::size_t n) {
  return Bytes(n, 'x');
}

struct RecordSpec {
  std::uint16_t flags = 1;  // in use
  std::uint16_t sequence = 1;
  std::uint64_t base = 0;  // packed reference of the base record
  std::vector<Bytes> attributes;
};

// A record of `size` bytes with its update sequence applied, as it lies on disk.
inline Bytes MakeRecord(std::uint64_t number, const RecordSpec& spec, std::size_t size) {
  Bytes r(size);
  std::memcpy(r.data(), "FILE", 4);
  const std::size_t usaCount = size / 512 + 1;
  Put(r, 4, 48, 2);
  Put(r, 6, usaCount, 2);
  Put(r, 16, spec.sequence, 2);
  Put(r, 18, 1, 2);
  const std::size_t first = (48 + 2 * usaCount + 7) / 8 * 8;
  Put(r, 20, first, 2);
  Put(r, 22, spec.flags, 2);
  Put(r, 28, size, 4);
  Put(r, 32, spec.base, 8);
  Put(r, 44, number, 4);
  std::size_t at = first;
  for (const Bytes& a : spec.attributes) {
    EXPECT_LE(at + a.size() + 8, size) << "record " << number << " overflows";
    if (at + a.size() + 8 > size) return r;
    std::memcpy(r.data() + at, a.data(), a.size());
    at += a.size();
  }
  Put(r, at, 0xFFFFFFFF, 4);
  Put(r, 24, at + 8, 4);
  const std::uint16_t usn = 0x0007;
  Put(r, 48, usn, 2);
  for (std::size_t i = 1; i < usaCount; ++i) {
    r[48 + 2 * i] = r[i * 512 - 2];
    r[48 + 2 * i + 1] = r[i * 512 - 1];
    Put(r, i * 512 - 2, usn, 2);
  }
  return r;
}

struct Layout {
  std::size_t recordSize;
  bool tableNeedsList;  // the table's second extent mapped from an extension record
};

struct Faults {
  std::uint64_t bigFileCluster = 200;
  std::uint64_t secondExtentCluster = kSecondExtentCluster;
  bool folderInItself = false;  // docs also named docs/loop
};

class VolumeBuilder {
 public:
  VolumeBuilder(Layout layout, Faults faults) : layout_(layout), faults_(faults) {}

  Bytes Build() {
    const std::size_t r = layout_.recordSize;
    const std::uint64_t perRecord = r / kSector;
    const std::uint64_t firstClusters = kFirstExtentRecords * perRecord;
    const std::uint64_t allClusters = kRecords * perRecord;
    volume_.assign(kTotalClusters * kSector, 0);

    Bytes boot(512);
    std::memcpy(boot.data() + 3, "NTFS    ", 8);
    Put(boot, 0x0B, kSector, 2);
    boot[0x0D] = 1;
    Put(boot, 0x28, kTotalClusters, 8);
    Put(boot, 0x30, kMftCluster, 8);
    boot[0x40] = r == 512 ? 0xF7 : 0xF6;  // 2^9 or 2^10 bytes
    boot[510] = 0x55;
    boot[511] = 0xAA;
    std::memcpy(volume_.data(), boot.data(), boot.size());

    const RunSpec first{kMftCluster, firstClusters};
    const RunSpec second{faults_.secondExtentCluster, allClusters - firstClusters};
    if (!layout_.tableNeedsList) {
      Record(0, {1,
                 1,
                 0,
                 {NonResident(platform::ntfs::kData, 0, allClusters - 1, Runs({first, second}),
                              kRecords * r)}});
    } else {
      Bytes list;
      for (auto [vcn, holder] :
           {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {firstClusters, 17}}) {
        Bytes e(32);
        Put(e, 0, platform::ntfs::kData, 4);
        Put(e, 4, 32, 2);
        Put(e, 8, vcn, 8);
        Put(e, 16, holder | std::uint64_t{1} << 48, 8);
        list.insert(list.end(), e.begin(), e.end());
      }
      Record(0, {1,
                 1,
                 0,
                 {Resident(platform::ntfs::kAttributeList, list),
                  NonResident(platform::ntfs::kData, 0, firstClusters - 1, Runs({first}),
                              kRecords * r)}});
      Record(17, {1,
                  1,
                  std::uint64_t{1} << 48,
                  {NonResident(platform::ntfs::kData, firstClusters, allClusters - 1,
                               Runs({second}), kRecords * r)}});
    }
    Record(5, {3, 5, 0, {FileName(5, 5, u".")}});
    Record(16, {3, 1, 0, {FileName(5, 5, u"docs")}});
    if (faults_.folderInItself)
      Record(16, {3, 1, 0, {FileName(5, 5, u"docs"), FileName(16, 1, u"loop")}});
    Record(18,
           {1, 1, 0, {FileName(16, 1, u"a.txt"), Resident(platform::ntfs::kData, Filled(100))}});
    Record(19,
           {1,
            1,
            0,
            {FileName(5, 5, u"big.bin"),
             NonResident(platform::ntfs::kData, 0, 5859,
                         Runs({{faults_.bigFileCluster, 4}, {platform::ntfs::Run::kSparse, 5856}}),
                         3000000)}});
    Record(20, {1,
                1,
                0,
                {FileName(5, 5, u"link1"), FileName(16, 1, u"link2"),
                 NonResident(platform::ntfs::kData, 0, 0, Runs({{300, 1}}), 500)}});
    Record(21, {1,
                1,
                0,
                {FileName(5, 5, u"Long File Name.txt"), FileName(5, 5, u"LONGFI~1.TXT", 2),
                 Resident(platform::ntfs::kData, Filled(7))}});
    Record(22,
           {0, 1, 0, {FileName(5, 5, u"gone.txt"), Resident(platform::ntfs::kData, Filled(9))}});
    Record(23,
           {3,
            1,
            0,
            {FileName(5, 5, u"junction"), Resident(platform::ntfs::kReparsePoint, Filled(16))}});
    Record(24,
           {1, 1, 0, {FileName(5, 5, u"far.txt"), Resident(platform::ntfs::kData, Filled(42))}});
    Record(25, {1,
                1,
                26 | std::uint64_t{1} << 48,
                {FileName(5, 5, u"ext-name"),
                 NonResident(platform::ntfs::kData, 0, 2, Runs({{310, 3}}), 1234)}});
    Record(26, {1, 1, 0, {Resident(platform::ntfs::kStandardInformation, Bytes(48))}});
    Record(27, {1,
                1,
                0,
                {FileName(5, 5, u"streams"), Resident(platform::ntfs::kData, Filled(10)),
                 NonResident(platform::ntfs::kData, 0, 9, Runs({{320, 10}}), 5000, u"extra")}});
    Record(28, {1, 1, 0, {FileName(16, 7, u"stale"), Resident(platform::ntfs::kData, Filled(3))}});
    return volume_;
  }

  // Where record `number` lies in the volume.
  static std::size_t RecordOffset(std::uint64_t number, std::size_t recordSize,
                                  std::uint64_t secondExtent = kSecondExtentCluster) {
    return number < kFirstExtentRecords
               ? kMftCluster * kSector + number * recordSize
               : secondExtent * kSector + (number - kFirstExtentRecords) * recordSize;
  }

 private:
  void Record(std::uint64_t number, const RecordSpec& spec) {
    const Bytes r = MakeRecord(number, spec, layout_.recordSize);
    const std::size_t at = RecordOffset(number, layout_.recordSize, faults_.secondExtentCluster);
    if (at + r.size() <= volume_.size())  // a table run moved off the volume loses its records
      std::memcpy(volume_.data() + at, r.data(), r.size());
  }

  Layout layout_;
  Faults faults_;
  Bytes volume_;
};

// In the order the system lists each folder (upper-cased names), a folder before what follows
// it; the two-name file counted where the walk meets it first (docs/link2, inside docs, comes
// before link1 in the root), the named stream, the DOS name, the deleted file and the name
// under a folder's earlier incarnation left out.
inline const char* const kExpected =
    "big.bin 3000000\n"
    "docs/ 600\n"
    "docs/a.txt 100\n"
    "docs/link2 500\n"
    "ext-name 1234\n"
    "far.txt 42\n"
    "junction 0\n"
    "link1 0\n"
    "Long File Name.txt 7\n"
    "streams 10\n";

}  // namespace handbuilt
