// The files of an NTFS volume read from its Master File Table instead of walked folder by
// folder. The reader takes the geometry from the boot sector, finds the table through its own
// record's data runs (following an $ATTRIBUTE_LIST on it into extension records), then reads the
// whole table front to back in 1 MiB chunks through a block-reading seam (BlockSource.h). Each
// record is fixed up and parsed (NtfsRecord.h); extension records are merged into their base
// record. What stays is a compact index: per record its size and kind, per name its parent, its
// file and its text. Once read, the index answers "the entries of this folder, in the order the
// system lists them" (names compared upper-cased through the volume's own $UpCase), which is all
// a tree producer needs (tree/MftScan.h walks it from the root into a TreeBuilder).
//
// Memory. The table is in record order, not in folder order, so a folder's entries are known
// only once the whole table is read: the index is proportional to the volume's records, not to
// the scanned folder. Once read and sorted (while a tree is built from it) it holds 9 bytes per
// record of the table (the size and a byte of flags), 12 bytes per listed name (parent, file,
// where its text is) and the name's text once, 1 byte a character when every character is below
// U+0100 and 2 otherwise, plus a length byte; beside it the volume's 128 KiB upper-case table.
// While the table is read, 2 more bytes per record and 4 per name hold the sequence numbers that
// tell a name still valid from a stale one; they are checked once, when the reading ends, and
// freed with the 1 MiB read buffer before any tree is built. Record numbers are 32-bit: a table
// of 2^32 records or more, or over 2 GiB of names, raises platform::Exception (the caller walks).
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
  std::uint64_t RecordCount() const { return sizes_.size(); }
  // The bytes the index holds (its vectors' capacities), for figures.
  std::uint64_t IndexBytes() const;
  // Records skipped because they were being written or are damaged, and why the first was.
  std::uint64_t SkippedRecords() const { return skipped_; }
  const std::string& FirstSkipReason() const { return firstSkip_; }

 private:
  // A record's flags.
  enum : std::uint8_t {
    kInUse = 1,
    kDirectory = 2,
    kReparse = 4,
    kNamed = 8,    // at least one listed name
    kLinked = 16,  // more than one
  };
  // One name of a file in a folder. `name` is the name's place in names_: bit 31 set when its
  // characters are stored as 2 bytes each, the rest the offset of its length byte.
  struct Link {
    std::uint32_t parent = 0, child = 0;
    std::uint32_t name = 0;
  };
  static constexpr std::uint32_t kWide = std::uint32_t{1} << 31;
  // A name's characters where they are stored (in names_ or in a caller's UTF-16 text).
  struct NameView {
    const unsigned char* data;
    std::size_t length;
    bool wide;
    char16_t operator[](std::size_t i) const;
  };
  NameView NameOf(const Link& link) const;
  // Appends `name` to names_; the value for Link::name.
  std::uint32_t StoreName(const std::u16string& name);

  void FindTable(BlockSource& source);
  void ReadTable(BlockSource& source, const Progress& progress);
  void Keep(std::uint64_t number, const ParsedRecord& record);
  // Makes room for records [0, records) in the per-record vectors.
  void Grow(std::uint64_t records);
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
  int CompareFolded(const NameView& a, const NameView& b) const;

  Geometry geometry_;
  std::vector<Run> tableRuns_;
  std::uint64_t tableBytes_ = 0;   // initialized bytes of the table
  std::uint64_t recordCount_ = 0;  // records the table holds
  // Per record of the table, by number: the unnamed data stream's length, the flags, and while
  // the table is read the sequence number.
  std::vector<std::uint64_t> sizes_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::uint16_t> sequences_;
  std::vector<Link> links_;  // sorted by parent, then as the folder lists them
  // While the table is read, per link: the sequence numbers its parent and its file had when
  // the name was written (parent << 16 | file).
  std::vector<std::uint32_t> linkSequences_;
  std::vector<unsigned char> names_;
  std::vector<char16_t> upcase_;
  std::vector<Run> upcaseRuns_;
  std::uint64_t upcaseBytes_ = 0;
  std::uint64_t skipped_ = 0;
  std::string firstSkip_;
};

}  // namespace platform::ntfs
