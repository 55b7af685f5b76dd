// The Master File Table read front to back and indexed by parent folder.
#include "os/NtfsMft.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "os/Exception.h"

namespace platform::ntfs {
namespace {

// The alignment of every buffer handed to ReadAt, and also the size read for the boot sector.
constexpr std::size_t kAlignment = 4096;
// The record whose unnamed $DATA, when it starts at VCN 0, ReadUpcase reads as the upper-case
// table.
constexpr std::uint64_t kUpcaseRecord = 10;
// The only size accepted for that table: one UTF-16 code unit for each of the 65536 values.
constexpr std::uint64_t kUpcaseBytes = 65536 * 2;
// Cap on record 0's non-resident attribute list, which is read whole into memory.
constexpr std::uint64_t kMaxListBytes = 1 << 20;
// The number of sort comparisons between progress calls in Index.
constexpr std::uint64_t kComparesPerProgress = 1 << 16;
// Record numbers go into 32-bit Link fields, so a table this large or larger is refused.
constexpr std::uint64_t kMaxRecords = std::uint64_t{1} << 32;
// Cap on names_, which StoreName checks before it adds each name.
constexpr std::size_t kMaxNameBytes = std::size_t{1} << 31;

// A buffer of `size` bytes aligned to 4 KiB, as unbuffered volume reads want it.
class AlignedBuffer {
 public:
  // Allocates 4 KiB more than asked and starts data_ at the next 4 KiB boundary strictly after
  // raw_. For example, raw_ at 0x1010 puts data_ at 0x2000. An already aligned raw_ skips a full
  // 4096 bytes, which the extra 4 KiB covers.
  explicit AlignedBuffer(std::size_t size)
      : raw_(new unsigned char[size + kAlignment]),
        data_(raw_.get() +
              (kAlignment - reinterpret_cast<std::uintptr_t>(raw_.get()) % kAlignment)) {}
  unsigned char* data() const { return data_; }

 private:
  std::unique_ptr<unsigned char[]> raw_;
  unsigned char* data_;
};

[[noreturn]] void Fail(const std::string& why) {
  throw Exception("cannot read the NTFS Master File Table: " + why);
}

// Example: RoundUp(5000, 4096) is 8192, and RoundUp(8192, 4096) stays 8192.
std::uint64_t RoundUp(std::uint64_t n, std::uint64_t unit) {
  return (n + unit - 1) / unit * unit;
}

// `text` is anything indexed by position giving UTF-16 code units.
template <typename Text>
void AppendUtf8(std::string& out, const Text& text, std::size_t length) {
  // A high surrogate followed by a low one becomes one code point. For example, 0xD83D 0xDE00
  // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {  // a lone surrogate is kept as its own three bytes
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// UTF-8 to UTF-16; false on bytes that are not UTF-8.
bool ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte's top bits: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
    // 4. A continuation byte or any other lead gives 0 and is refused.
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 0;
    if (length == 0 || text.size() - i < length) return false;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next >> 6 != 2) return false;
      c = c << 6 | (next & 0x3F);
    }
    // A four-byte sequence can reach 0x1FFFFF, so values past U+10FFFF are refused.
    if (c >= 0x110000) return false;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return true;
}

}  // namespace

// The order is required. FindTable needs the geometry and maps the table. ReadTable fills the
// per-record arrays and the links, and notes the upcase runs while keeping that record, so
// ReadUpcase must come after it. Index needs upcase_ to sort.
MftFiles::MftFiles(BlockSource& source, const Progress& progress) {
  AlignedBuffer boot(kAlignment);
  source.ReadAt(0, boot.data(), kAlignment);
  std::string why;
  const auto geometry = ParseBootSector(boot.data(), kAlignment, why);
  if (!geometry) Fail(why);
  geometry_ = *geometry;
  FindTable(source);
  ReadTable(source, progress);
  ReadUpcase(source);
  Index(progress);
}

// Turns table offsets into volume offsets through tableRuns_, a whole cluster at a time. Example
// with 4096-byte clusters and runs {lcn 100, 2} and {lcn 500, 3}: offset 8192 of size 8192 gives
// vcn 2 and count 2. The first run is passed by, and both clusters are read from lcn 500.
void MftFiles::ReadTableBytes(BlockSource& source, std::uint64_t offset, std::size_t size,
                              unsigned char* out) {
  const std::uint64_t cluster = geometry_.bytesPerCluster;
  std::uint64_t vcn = offset / cluster, count = size / cluster, runStart = 0;
  for (const Run& run : tableRuns_) {
    if (count == 0) break;
    if (vcn < runStart + run.length) {
      if (run.lcn == Run::kSparse) Fail("the table has a hole");
      const std::uint64_t take = std::min(count, runStart + run.length - vcn);
      source.ReadAt((run.lcn + vcn - runStart) * cluster, out, take * cluster);
      out += take * cluster;
      vcn += take;
      count -= take;
    }
    runStart += run.length;
  }
  // Clusters still wanted after the last run mean the read ran past the mapped table.
  if (count != 0) Fail("the table is shorter than its runs say");
}

ParsedRecord MftFiles::ReadOneRecord(BlockSource& source, std::uint64_t number) {
  const std::uint64_t cluster = geometry_.bytesPerCluster, size = geometry_.bytesPerRecord;
  // Refuses a record beyond the volume's size before its clusters are looked up.
  if (number >= geometry_.totalClusters * cluster / size)
    Fail("record " + std::to_string(number) + " lies past the end of the volume");
  // Reads only the clusters covering the record. Example with 4096-byte clusters and 1024-byte
  // records, record 5: start is 4096, end is RoundUp(6144, 4096) = 8192, and the record begins
  // 1024 bytes into the buffer.
  const std::uint64_t start = number * size / cluster * cluster;
  const std::uint64_t end = RoundUp((number + 1) * size, cluster);
  AlignedBuffer buffer(end - start);
  ReadTableBytes(source, start, end - start, buffer.data());
  unsigned char* record = buffer.data() + (number * size - start);
  ParsedRecord parsed;
  std::string why;
  // Fixups are applied before parsing, since the parser needs the sector ends restored.
  if (!ApplyFixups(record, size)) Fail("record " + std::to_string(number) + " fails its fixups");
  if (!ParseRecord(record, size, number, geometry_, parsed, why))
    Fail("record " + std::to_string(number) + ": " + why);
  return parsed;
}

// Reads an attribute's runs whole clusters at a time, zeroing sparse runs, and returns exactly
// `size` bytes. Example: size 5000, 4096-byte clusters and one run of 4 clusters give take =
// min(16384, 8192) = 8192, and the copy is cut to 5000.
std::vector<unsigned char> MftFiles::ReadRuns(BlockSource& source, const std::vector<Run>& runs,
                                              std::uint64_t size) {
  const std::uint64_t cluster = geometry_.bytesPerCluster;
  AlignedBuffer buffer(RoundUp(size, cluster));
  std::uint64_t done = 0;
  for (const Run& run : runs) {
    if (done >= size) break;
    const std::uint64_t take = std::min(run.length * cluster, RoundUp(size - done, cluster));
    if (run.lcn == Run::kSparse)
      std::memset(buffer.data() + done, 0, take);
    else
      source.ReadAt(run.lcn * cluster, buffer.data() + done, take);
    done += take;
  }
  if (done < size) Fail("an attribute is shorter than its size");
  return std::vector<unsigned char>(buffer.data(), buffer.data() + size);
}

// The table's own record (record 0) maps the table: its unnamed $DATA's runs. When they do not
// fit in the record, an $ATTRIBUTE_LIST names the extension records holding the rest; those lie
// inside the part of the table mapped so far, so they are read one by one in VCN order.
void MftFiles::FindTable(BlockSource& source) {
  const std::uint64_t cluster = geometry_.bytesPerCluster;
  // To start with, the table is taken as mftCluster plus just enough clusters for one record, so
  // that ReadOneRecord(0) can go through ReadTableBytes.
  tableRuns_ = {Run{geometry_.mftCluster, RoundUp(geometry_.bytesPerRecord, cluster) / cluster}};
  if (tableRuns_[0].length > geometry_.totalClusters - geometry_.mftCluster)
    Fail("the table's first record lies past the end of the volume");
  ParsedRecord self = ReadOneRecord(source, 0);
  if (!self.inUse || !self.data || self.data->lowestVcn != 0 || self.base.record != 0)
    Fail("record 0 does not map the table");
  const std::uint64_t dataSize = self.data->dataSize;
  // Records are read only up to the initialized size, and the min keeps that within the data size.
  tableBytes_ = std::min(self.data->initializedSize, dataSize);
  tableRuns_ = self.data->runs;
  std::uint64_t nextVcn = self.data->highestVcn + 1;

  // The list may sit in record 0 itself, or lie in runs of its own that replace it once parsed.
  std::vector<ParsedRecord::ListEntry> list = std::move(self.list);
  if (self.listRuns) {
    if (self.listRuns->dataSize > kMaxListBytes) Fail("the table's attribute list is too long");
    const std::vector<unsigned char> bytes =
        ReadRuns(source, self.listRuns->runs, self.listRuns->dataSize);
    if (!ParseAttributeList(bytes.data(), bytes.size(), list))
      Fail("the table's attribute list is damaged");
  }
  std::vector<ParsedRecord::ListEntry> extents;
  for (const auto& entry : list)
    if (entry.type == kData && !entry.named && entry.holder.record != 0) extents.push_back(entry);
  std::sort(extents.begin(), extents.end(),
            [](const auto& a, const auto& b) { return a.lowestVcn < b.lowestVcn; });
  for (const auto& entry : extents) {
    // The extents must join end to end in VCN order, or the map would have a gap or an overlap.
    if (entry.lowestVcn != nextVcn) Fail("the table's extents do not follow each other");
    if (nextVcn > geometry_.totalClusters) Fail("the table is larger than the volume");
    // An extension record must be reachable through the runs mapped so far. With nextVcn 4,
    // 4096-byte clusters and 1024-byte records, that means records 0 to 15.
    if (entry.holder.record >= nextVcn * cluster / geometry_.bytesPerRecord)
      Fail("an extension record of the table lies outside the part mapped so far");
    ParsedRecord extension = ReadOneRecord(source, entry.holder.record);
    if (!extension.inUse || extension.base.record != 0 || !extension.data ||
        extension.data->lowestVcn != nextVcn)
      Fail("extension record " + std::to_string(entry.holder.record) +
           " does not continue the table");
    tableRuns_.insert(tableRuns_.end(), extension.data->runs.begin(), extension.data->runs.end());
    nextVcn = extension.data->highestVcn + 1;
  }
  std::uint64_t clusters = 0;
  for (const Run& run : tableRuns_) clusters += run.length;
  // The runs' clusters must equal the VCNs the extents claimed and hold every initialized byte.
  if (clusters != nextVcn || clusters * cluster < tableBytes_)
    Fail("the table's runs do not cover its size");
  // The table must at least reach the first user record.
  if (tableBytes_ < geometry_.bytesPerRecord * kFirstUserRecord) Fail("the table is too small");
  if (tableBytes_ / cluster > geometry_.totalClusters) Fail("the table is larger than the volume");
}

void MftFiles::Skip(std::uint64_t number, const std::string& why) {
  // Every skip is counted, but only the first one's reason is kept.
  if (skipped_++ == 0) firstSkip_ = "record " + std::to_string(number) + ": " + why;
}

void MftFiles::ReadTable(BlockSource& source, const Progress& progress) {
  const std::uint64_t recordSize = geometry_.bytesPerRecord;
  // The per-record table grows with the records read, not with the size the table claims.
  const std::uint64_t count = tableBytes_ / recordSize;
  if (count >= kMaxRecords) Fail("the table holds 2^32 records or more");
  recordCount_ = count;
  // Each chunk is at least one cluster and one record, so every read is whole clusters holding
  // whole records.
  const std::size_t chunk =
      std::max({kChunkBytes, std::size_t{geometry_.bytesPerCluster}, std::size_t{recordSize}});
  AlignedBuffer buffer(chunk);
  ParsedRecord parsed;
  std::string why;
  for (std::uint64_t offset = 0; offset < count * recordSize; offset += chunk) {
    const std::uint64_t bytes = std::min<std::uint64_t>(
        chunk, RoundUp(count * recordSize - offset, geometry_.bytesPerCluster));
    ReadTableBytes(source, offset, bytes, buffer.data());
    // Grows the arrays for the records of this chunk before Keep writes to them.
    Grow(std::min(count, (offset + bytes) / recordSize));
    for (std::uint64_t at = 0; at + recordSize <= bytes; at += recordSize) {
      const std::uint64_t number = (offset + at) / recordSize;
      if (number >= count) break;
      unsigned char* record = buffer.data() + at;
      static const unsigned char kNever[4] = {0, 0, 0, 0};
      if (std::memcmp(record, kNever, 4) == 0) continue;  // never used
      if (!ApplyFixups(record, recordSize)) {
        Skip(number, "being written while read, or damaged (fixups do not match)");
        continue;
      }
      if (!ParseRecord(record, recordSize, number, geometry_, parsed, why)) {
        Skip(number, why);
        continue;
      }
      // Records not in use are parsed but not kept.
      if (parsed.inUse) Keep(number, parsed);
    }
    // A progress callback that answers false stops the read by throwing Stopped.
    if (progress && !progress(std::min(count, (offset + bytes) / recordSize), count))
      throw Stopped{};
  }
}

void MftFiles::Grow(std::uint64_t records) {
  // Only ever grows, and keeps the three per-record arrays the same length.
  if (records <= sizes_.size()) return;
  sizes_.resize(records);
  flags_.resize(records);
  sequences_.resize(records);
}

// Stores a length byte followed by the code units. When every unit fits in 8 bits, each takes one
// byte; otherwise each takes two bytes in memory order, and the returned offset carries kWide.
// Example: "ab" takes three bytes (2, 'a', 'b').
std::uint32_t MftFiles::StoreName(const std::u16string& name) {
  const bool wide = std::any_of(name.begin(), name.end(), [](char16_t c) { return c > 0xFF; });
  const std::size_t at = names_.size();
  if (at + 1 + name.size() * (wide ? 2 : 1) > kMaxNameBytes)
    Fail("the table's names take more than 2 GiB");
  names_.push_back(static_cast<unsigned char>(name.size()));  // at most 255 characters
  if (wide) {
    names_.resize(at + 1 + 2 * name.size());
    std::memcpy(names_.data() + at + 1, name.data(), 2 * name.size());
  } else {
    for (const char16_t c : name) names_.push_back(static_cast<unsigned char>(c));
  }
  return static_cast<std::uint32_t>(at) | (wide ? kWide : 0);
}

void MftFiles::Keep(std::uint64_t number, const ParsedRecord& record) {
  // An extension record's names, size and reparse flag go to its base record; only a base record
  // sets in-use, the folder flag and the sequence.
  const bool extension = record.base.record != 0;
  const std::uint64_t owner = extension ? record.base.record : number;
  if (owner >= recordCount_) return;  // a base outside the table
  Grow(owner + 1);                    // a base further on
  if (!extension) {
    // An extension read before its base may already have set kReparse, so that bit is kept.
    flags_[owner] = static_cast<std::uint8_t>((flags_[owner] & kReparse) | kInUse |
                                              (record.directory ? kDirectory : 0));
    sequences_[owner] = record.sequence;
  }
  if (record.reparse) flags_[owner] = static_cast<std::uint8_t>(flags_[owner] | kReparse);
  if (record.dataSize) sizes_[owner] = *record.dataSize;
  // Each link stores the parent's sequence in the high 16 bits and the owner's in the low 16,
  // using the base reference's sequence for an extension.
  const std::uint16_t ownerSequence = extension ? record.base.sequence : record.sequence;
  for (const auto& name : record.names) {
    // A parent outside the table is no folder of this volume: the name is never listed.
    if (name.parent.record >= recordCount_) continue;
    links_.push_back(Link{static_cast<std::uint32_t>(name.parent.record),
                          static_cast<std::uint32_t>(owner), StoreName(name.name)});
    linkSequences_.push_back(std::uint32_t{name.parent.sequence} << 16 | ownerSequence);
  }
  // Only the extent starting at VCN 0 is kept, so the table's runs come from that record alone.
  if (number == kUpcaseRecord && record.data && record.data->lowestVcn == 0) {
    upcaseRuns_ = record.data->runs;
    upcaseBytes_ = record.data->dataSize;
  }
}

// The volume's upper-case table orders names as the system's folder indexes do; without one
// (damaged), ASCII letters alone are folded, which changes only the order of other letters.
void MftFiles::ReadUpcase(BlockSource& source) {
  // Starts from the ASCII fold, so a missing or wrongly sized table still gives an order.
  upcase_.resize(65536);
  for (std::size_t c = 0; c < upcase_.size(); ++c)
    upcase_[c] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upcaseBytes_ != kUpcaseBytes || upcaseRuns_.empty()) return;
  const std::vector<unsigned char> bytes = ReadRuns(source, upcaseRuns_, kUpcaseBytes);
  for (std::size_t c = 0; c < upcase_.size(); ++c)
    upcase_[c] = static_cast<char16_t>(bytes[2 * c] | bytes[2 * c + 1] << 8);
}

char16_t MftFiles::NameView::operator[](std::size_t i) const {
  // The wide form is read with memcpy because it follows a length byte and can start at any
  // address.
  if (!wide) return data[i];
  char16_t c;
  std::memcpy(&c, data + 2 * i, 2);
  return c;
}

MftFiles::NameView MftFiles::NameOf(const Link& link) const {
  // Masking kWide off leaves the offset of the length byte.
  const unsigned char* at = names_.data() + (link.name & ~kWide);
  return NameView{at + 1, at[0], (link.name & kWide) != 0};
}

// Compares units after the upcase mapping, and a shorter name that is a prefix comes first.
// Example: "abc" against "ABD" gives A=A, B=B, then C<D, so -1. upcase_ has 65536 entries, so any
// unit indexes it.
int MftFiles::CompareFolded(const NameView& a, const NameView& b) const {
  const std::size_t n = std::min(a.length, b.length);
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t p = upcase_[a[i]], q = upcase_[b[i]];
    if (p != q) return p < q ? -1 : 1;
  }
  return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

// Orders by parent, then by folded name, then by exact code units. Identical names give false, as
// std::sort needs.
bool MftFiles::Less(const Link& a, const Link& b) const {
  if (a.parent != b.parent) return a.parent < b.parent;
  const NameView x = NameOf(a), y = NameOf(b);
  if (const int order = CompareFolded(x, y)) return order < 0;
  // Names equal but for case (POSIX names): by their code units.
  for (std::size_t i = 0; i < x.length; ++i)
    if (x[i] != y[i]) return x[i] < y[i];
  return false;
}

// Keeps the names that join a listed file to a folder that is in use and is still the folder
// the name was written under (same sequence number), and a file still the one named (same
// sequence number), then orders them as the folders list them. The sequence numbers are no
// longer needed after this check and are freed, and every part is cut to its size, before the
// sort, so what a tree is built beside is the index alone.
void MftFiles::Index(const Progress& progress) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const Link& link = links_[i];
    const std::uint32_t sequences = linkSequences_[i];
    // Children below kFirstUserRecord are dropped, as are links whose parent lies past the
    // per-record arrays.
    if (link.child < kFirstUserRecord || link.parent >= sizes_.size()) continue;
    const std::uint8_t parent = flags_[link.parent], child = flags_[link.child];
    if ((parent & (kInUse | kDirectory)) != (kInUse | kDirectory) ||
        sequences_[link.parent] != sequences >> 16 || !(child & kInUse) ||
        sequences_[link.child] != (sequences & 0xFFFF))
      continue;
    // The first accepted name sets kNamed and any further one sets kLinked. A file with two names
    // in use therefore comes out linked, and ChildAt reports it.
    flags_[link.child] = static_cast<std::uint8_t>(child | (child & kNamed ? kLinked : kNamed));
    // Compacts the kept links in place; links_[kept] never runs ahead of links_[i].
    links_[kept++] = link;
  }
  links_.resize(kept);
  links_.shrink_to_fit();
  std::vector<std::uint32_t>().swap(linkSequences_);
  std::vector<std::uint16_t>().swap(sequences_);
  sizes_.shrink_to_fit();
  flags_.shrink_to_fit();
  names_.shrink_to_fit();
  // A million names take a few hundred milliseconds to sort: the caller hears from the sort
  // every few milliseconds, and a stop leaves it by the exception.
  const std::uint64_t records = sizes_.size();
  std::uint64_t compared = 0;
  std::sort(links_.begin(), links_.end(), [&](const Link& a, const Link& b) {
    // Progress is called with the records done, since reading is finished; false throws Stopped
    // out of std::sort.
    if (progress && ++compared % kComparesPerProgress == 0 && !progress(records, records))
      throw Stopped{};
    return Less(a, b);
  });
}

std::uint64_t MftFiles::IndexBytes() const {
  // Capacities, not sizes, so the figure counts memory held. After Index the sequence arrays count
  // 0.
  return sizes_.capacity() * sizeof sizes_[0] + flags_.capacity() +
         sequences_.capacity() * sizeof sequences_[0] + links_.capacity() * sizeof(Link) +
         linkSequences_.capacity() * sizeof linkSequences_[0] + names_.capacity() +
         upcase_.capacity() * sizeof upcase_[0];
}

std::pair<std::size_t, std::size_t> MftFiles::Children(std::uint64_t record) const {
  // links_ is sorted by parent first, so two binary searches give the children's half-open range;
  // it is empty when the record has none.
  const auto first = std::partition_point(links_.begin(), links_.end(),
                                          [&](const Link& l) { return l.parent < record; });
  const auto last =
      std::partition_point(first, links_.end(), [&](const Link& l) { return l.parent == record; });
  return {static_cast<std::size_t>(first - links_.begin()),
          static_cast<std::size_t>(last - links_.begin())};
}

MftFiles::Child MftFiles::ChildAt(std::size_t index, std::string& name) const {
  const Link& link = links_[index];
  const std::uint8_t flags = flags_[link.child];
  const NameView text = NameOf(link);
  name.clear();
  AppendUtf8(name, text, text.length);
  Child child;
  child.record = link.child;
  // A folder that is a reparse point is reported as a file, as Query reports it. Folders get size
  // 0.
  child.folder = (flags & (kDirectory | kReparse)) == kDirectory;
  child.size = child.folder ? 0 : sizes_[link.child];
  child.linked = (flags & kLinked) != 0;
  return child;
}

std::optional<std::uint64_t> MftFiles::FindFolder(std::string_view path) const {
  std::uint64_t folder = kRootRecord;
  std::u16string part;
  std::size_t at = 0;
  while (at < path.size()) {
    // Both separators split the path, and empty parts (leading or doubled separators) are passed
    // over.
    std::size_t end = path.find_first_of("/\\", at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) {
      if (!ToUtf16(path.substr(at, end - at), part)) return std::nullopt;
      // The UTF-16 part is viewed in the wide form, so it compares against stored names of either
      // form.
      const NameView wanted{reinterpret_cast<const unsigned char*>(part.data()), part.size(), true};
      const auto [first, last] = Children(folder);
      const auto begin = links_.begin() + static_cast<std::ptrdiff_t>(first);
      const auto stop = links_.begin() + static_cast<std::ptrdiff_t>(last);
      auto match = std::partition_point(
          begin, stop, [&](const Link& l) { return CompareFolded(NameOf(l), wanted) < 0; });
      std::optional<std::uint64_t> found;
      // Among names equal after folding, an exact match wins and otherwise the first is taken.
      // Looking for "Docs" among "DOCS" and "Docs" finds "Docs".
      for (; match != stop && CompareFolded(NameOf(*match), wanted) == 0; ++match) {
        const NameView name = NameOf(*match);
        bool exact = true;
        for (std::size_t i = 0; i < name.length && exact; ++i) exact = name[i] == wanted[i];
        if (!found || exact) found = match->child;
      }
      if (!found) return std::nullopt;
      // A file or a reparse point along the path ends the walk with no folder.
      if ((flags_[*found] & (kDirectory | kReparse)) != kDirectory) return std::nullopt;
      folder = *found;
    }
    // Steps past the separator; after the last part, `at` exceeds the size and the loop ends.
    at = end + 1;
  }
  return folder;
}

}  // namespace platform::ntfs
