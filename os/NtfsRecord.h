// One NTFS Master File Table record taken apart, with no I/O: the boot sector's geometry, the
// update-sequence fixups that guard a record against torn writes, the attributes a scan needs
// (names with their parents, the unnamed data stream's size, the reparse mark, an attribute
// list) and the run lists that map a non-resident attribute to clusters. The MFT reader
// (NtfsMft.h) reads the bytes and hands them here; everything checks its bounds and reports a
// damaged record instead of reading past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::ntfs {

// A record number and its sequence number, as a file reference packs them.
struct FileRef {
  std::uint64_t record = 0;
  std::uint16_t sequence = 0;
};
FileRef UnpackRef(std::uint64_t packed);

// The volume's geometry from its boot sector.
struct Geometry {
  std::uint32_t bytesPerSector = 0;
  std::uint32_t bytesPerCluster = 0;
  std::uint32_t bytesPerRecord = 0;
  std::uint64_t totalClusters = 0;
  std::uint64_t mftCluster = 0;
};
// The geometry of the boot sector `sector` (at least 512 bytes); nullopt with `why` set when
// it is not an NTFS boot sector or its figures make no volume.
std::optional<Geometry> ParseBootSector(const unsigned char* sector, std::size_t size,
                                        std::string& why);

// A stretch of clusters of a non-resident attribute: `lcn` is the first cluster on the volume,
// or kSparse for a hole that has no clusters.
struct Run {
  static constexpr std::uint64_t kSparse = ~std::uint64_t{0};
  std::uint64_t lcn = 0;
  std::uint64_t length = 0;  // clusters
};
// Decodes the run list at [data, data + size) into `runs` (appended). False when the list
// runs off its bounds, a length is not positive, or a cluster falls outside [0, totalClusters).
bool DecodeRuns(const unsigned char* data, std::size_t size, std::uint64_t totalClusters,
                std::vector<Run>& runs);

// Applies the update-sequence fixups of a record of `size` bytes in place. False when the
// header's sequence array does not fit or a sector's last two bytes do not carry the
// sequence number: the record was being written while it was read, or is damaged.
bool ApplyFixups(unsigned char* record, std::size_t size);

// What a scan needs of one record (base or extension).
struct ParsedRecord {
  struct Name {
    FileRef parent;
    std::u16string name;
  };
  struct ListEntry {  // one entry of an $ATTRIBUTE_LIST
    std::uint32_t type = 0;
    bool named = false;
    std::uint64_t lowestVcn = 0;
    FileRef holder;
  };
  struct NonResident {  // the unnamed $DATA or $ATTRIBUTE_LIST when not held in the record
    std::uint64_t lowestVcn = 0, highestVcn = 0;
    std::uint64_t dataSize = 0, initializedSize = 0;
    std::vector<Run> runs;
  };

  bool inUse = false;
  bool directory = false;
  std::uint16_t sequence = 0;
  FileRef base;  // record 0 for a base record
  bool reparse = false;
  // The unnamed $DATA's real size, from its resident value or from the extent at VCN 0.
  std::optional<std::uint64_t> dataSize;
  std::vector<Name> names;              // DOS-only names left out
  std::optional<NonResident> data;      // the unnamed $DATA's extent held here, when non-resident
  std::vector<ListEntry> list;          // a resident $ATTRIBUTE_LIST
  std::optional<NonResident> listRuns;  // a non-resident one, to be read from these runs
};

// Parses a record whose fixups have been applied. `number` is its place in the table (checked
// against the number a newer record stores). Returns false with `why` set when the record is
// damaged: bad header, an attribute past the record's used bytes, a value past its attribute,
// a run list that leaves the volume.
bool ParseRecord(const unsigned char* record, std::size_t size, std::uint64_t number,
                 const Geometry& geometry, ParsedRecord& out, std::string& why);

// Parses an $ATTRIBUTE_LIST's value into `entries`; false when an entry runs off the end.
bool ParseAttributeList(const unsigned char* data, std::size_t size,
                        std::vector<ParsedRecord::ListEntry>& entries);

// Attribute types the scan reads.
enum AttributeType : std::uint32_t {
  kStandardInformation = 0x10,
  kAttributeList = 0x20,
  kFileName = 0x30,
  kData = 0x80,
  kReparsePoint = 0xC0,
  kEnd = 0xFFFFFFFF,
};

}  // namespace platform::ntfs
