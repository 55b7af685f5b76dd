// The files of an NTFS volume read from its Master File Table instead of walked folder by
// folder. The reader takes the geometry from the boot sector, finds the table through its own
// record's data runs (following an $ATTRIBUTE_LIST on it into extension records), then reads the
// whole table front to back in 1 MiB chunks through a block-reading seam (BlockSource.h). Each
// record is fixed up and parsed (NtfsRecord.h); extension records are merged into their base
// record. What stays is a compact table: per record its kind, size and sequence number, per name
// its parent and its text. Once read, the table answers "the entries of this folder, in the order
// the system lists them" (names compared upper-cased through the volume's own $UpCase), which is
// all a tree producer needs (tree/MftScan.h walks it from the root into a TreeBuilder).
//
// A record that fails its fixups (written while read) or is damaged is skipped and counted, so a
// caller can mark its result incomplete; a volume whose own table cannot be found or read raises
// platform::Exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/BlockSource.h"
#include "os/NtfsRecord.h"

namespace platform::ntfs {

class MftFiles {
 public:
  static constexpr std::uint64_t kRootRecord = 5;
  // Records below this are the file system's own files: never listed.
  static constexpr std::uint64_t kFirstUserRecord = 16;
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

  // Told now and then how far the reading has come: after each chunk of the table, the records
  // read so far and the records the table holds; every few thousand comparisons while the names
  // are put in order, both figures the table's size. Returning false stops the reading: the
  // constructor then throws Stopped. A caller pumps its window's messages here.
  using Progress = std::function<bool(std::uint64_t read, std::uint64_t records)>;
  struct Stopped {};

  // Reads the whole table of the volume `source` (borrowed for the call).
  explicit MftFiles(BlockSource& source, const Progress& progress = {});

  struct Child {
    std::uint64_t record = 0;
    bool folder = false;     // a directory that is no reparse point: walked into
    std::uint64_t size = 0;  // the unnamed data stream's length; 0 for a folder
    bool linked = false;     // the file has more than one listed name
  };
  // The entries of the folder `record`, as indices [first, last) for ChildAt, in the order the
  // system lists the folder: DOS names and the file system's own files left out.
  std::pair<std::size_t, std::size_t> Children(std::uint64_t record) const;
  // The entry at `index`, its name as UTF-8 into `name`.
  Child ChildAt(std::size_t index, std::string& name) const;
  // The folder at `path` (UTF-8 names separated by '/' or '\\', relative to the root), found
  // as the system finds it: names compared upper-cased, an exact match preferred where names
  // differ only in case. nullopt when a part is missing, is no folder, or is a reparse point.
  std::optional<std::uint64_t> FindFolder(std::string_view path) const;

  const Geometry& geometry() const { return geometry_; }
  std::uint64_t RecordCount() const { return records_.size(); }
  // Records skipped because they were being written or are damaged, and why the first was.
  std::uint64_t SkippedRecords() const { return skipped_; }
  const std::string& FirstSkipReason() const { return firstSkip_; }

 private:
  struct RecordInfo {
    std::uint64_t size = 0;
    std::uint32_t names = 0;  // listed names
    std::uint16_t sequence = 0;
    bool inUse = false, directory = false, reparse = false;
  };
  struct Link {
    std::uint64_t parent = 0, child = 0;
    std::uint64_t nameOffset = 0;  // into names_
    std::uint16_t nameLength = 0;
    std::uint16_t parentSequence = 0, childSequence = 0;
  };

  void FindTable(BlockSource& source);
  void ReadTable(BlockSource& source, const Progress& progress);
  void Keep(std::uint64_t number, const ParsedRecord& record);
  void Skip(std::uint64_t number, const std::string& why);
  void ReadUpcase(BlockSource& source);
  void Index(const Progress& progress);
  // Reads [offset, offset + size) of the table's own data (whole clusters) into `out`.
  void ReadTableBytes(BlockSource& source, std::uint64_t offset, std::size_t size,
                      unsigned char* out);
  // Reads, fixes up and parses record `number` of the table, using the runs known so far.
  ParsedRecord ReadOneRecord(BlockSource& source, std::uint64_t number);
  // Reads a non-resident attribute's first `size` bytes from its runs.
  std::vector<unsigned char> ReadRuns(BlockSource& source, const std::vector<Run>& runs,
                                      std::uint64_t size);
  bool Less(const Link& a, const Link& b) const;
  // <0, 0, >0 as `a` sorts before, with or after `b` upper-cased.
  int CompareFolded(const char16_t* a, std::size_t aLength, const char16_t* b,
                    std::size_t bLength) const;

  Geometry geometry_;
  std::vector<Run> tableRuns_;
  std::uint64_t tableBytes_ = 0;  // initialized bytes of the table
  std::vector<RecordInfo> records_;
  std::vector<Link> links_;  // sorted by parent, then as the folder lists them
  std::u16string names_;
  std::vector<char16_t> upcase_;
  std::vector<Run> upcaseRuns_;
  std::uint64_t upcaseBytes_ = 0;
  std::uint64_t skipped_ = 0;
  std::string firstSkip_;
};

}  // namespace platform::ntfs
