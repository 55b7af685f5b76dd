// The MFT reader over volumes built byte by byte here, for what no formatting tool makes: 512-byte
// records, a table so fragmented that its own record needs an $ATTRIBUTE_LIST and an extension
// record to map it, and damaged records. Each volume holds the same files, so every geometry
// must give the same tree; each fault must be skipped (and the tree marked unreadable) or
// raise an error, never give a tree that looks complete.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "NtfsTestSupport.h"
#include "tree/MftScan.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint64_t kSector = 512;  // also the cluster size of these volumes
constexpr std::uint64_t kTotalClusters = 4096;
constexpr std::uint64_t kMftCluster = 64;
constexpr std::uint64_t kSecondExtentCluster = 1024;
constexpr std::uint64_t kRecords = 40;
constexpr std::uint64_t kFirstExtentRecords = 24;

void Put(Bytes& b, std::size_t at, std::uint64_t value, int bytes) {
  if (b.size() < at + bytes) b.resize(at + bytes);
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
}
void Align8(Bytes& b) {
  b.resize((b.size() + 7) / 8 * 8);
}
void PutName(Bytes& b, std::size_t at, const std::u16string& name) {
  for (std::size_t i = 0; i < name.size(); ++i) Put(b, at + 2 * i, name[i], 2);
}

Bytes Resident(std::uint32_t type, const Bytes& value, const std::u16string& name = u"") {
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
Bytes Runs(const std::vector<RunSpec>& runs) {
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

Bytes NonResident(std::uint32_t type, std::uint64_t lowestVcn, std::uint64_t highestVcn,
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

Bytes FileName(std::uint64_t parent, std::uint16_t parentSequence, const std::u16string& name,
               unsigned char nameSpace = 1) {
  Bytes v(66);
  Put(v, 0, parent | std::uint64_t{parentSequence} << 48, 8);
  v[64] = static_cast<unsigned char>(name.size());
  v[65] = nameSpace;
  PutName(v, 66, name);
  return Resident(platform::ntfs::kFileName, v);
}

Bytes Filled(std::size_t n) {
  return Bytes(n, 'x');
}

struct RecordSpec {
  std::uint16_t flags = 1;  // in use
  std::uint16_t sequence = 1;
  std::uint64_t base = 0;  // packed reference of the base record
  std::vector<Bytes> attributes;
};

// A record of `size` bytes with its update sequence applied, as it lies on disk.
Bytes MakeRecord(std::uint64_t number, const RecordSpec& spec, std::size_t size) {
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
const char* const kExpected =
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

std::string Scan(const Bytes& volume) {
  MemoryVolume source(volume);
  const platform::ntfs::MftFiles files(source);
  return DumpRelative(*BuildFromMft(files, std::string("V") + platform::kPathSeparator));
}

class NtfsLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(NtfsLayoutTest, EveryLayoutGivesTheSameTree) {
  const Layout layout = GetParam();
  const Bytes volume = VolumeBuilder(layout, {}).Build();
  MemoryVolume source(volume);
  const platform::ntfs::MftFiles files(source);
  EXPECT_EQ(files.geometry().bytesPerRecord, layout.recordSize);
  EXPECT_EQ(files.RecordCount(), kRecords);
  EXPECT_EQ(files.SkippedRecords(), 0u) << files.FirstSkipReason();
  const auto root = BuildFromMft(files, std::string("V") + platform::kPathSeparator);
  EXPECT_EQ(DumpRelative(*root), kExpected);
  EXPECT_EQ(root->GetSize(), 3000000.0 + 600 + 1234 + 42 + 7 + 10);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NtfsLayoutTest,
                         ::testing::Values(Layout{512, false}, Layout{512, true},
                                           Layout{1024, false}, Layout{1024, true}));

// A damaged record is skipped: its file is missing and the root says the tree is incomplete.
// Damage to what maps the table itself is an error.
TEST(NtfsFaultTest, DamageIsSkippedAndMarkedOrRaised) {
  const std::size_t r = 1024;
  auto flip = [](std::size_t at) { return [at](Bytes& v) { v[at] ^= 0xFF; }; };
  auto recordByte = [r](std::uint64_t number, std::size_t at) {
    return VolumeBuilder::RecordOffset(number, r) + at;
  };
  auto firstAttributeLength = [&](std::uint64_t number) {
    return [&, number](Bytes& v) {
      Put(v, recordByte(number, 56 + 4), 0x10000, 4);  // past the record's used bytes
    };
  };
  struct Case {
    const char* name;
    Layout layout;
    Faults faults;
    std::function<void(Bytes&)> damage;
    const char* missing;  // the line that must be gone; nullptr: the read must fail
  };
  const Case cases[] = {
      {"a file's fixup", {r, true}, {}, flip(recordByte(18, 510)), "docs/a.txt 100\n"},
      {"a file's second sector's fixup",
       {r, false},
       {},
       flip(recordByte(24, 1022)),
       "far.txt 42\n"},
      {"an attribute past the record's end",
       {r, true},
       {},
       firstAttributeLength(24),
       "far.txt 42\n"},
      {"a file's run past the volume",
       {r, true},
       {5000, kSecondExtentCluster},
       nullptr,
       "big.bin 3000000\n"},
      {"a record holding another's number",
       {r, false},
       {},
       [&](Bytes& v) { Put(v, recordByte(21, 44), 99, 4); },
       "Long File Name.txt 7\n"},
      {"the table's own fixup", {r, false}, {}, flip(recordByte(0, 510)), nullptr},
      {"the table's extension record's fixup", {r, true}, {}, flip(recordByte(17, 510)), nullptr},
      {"the table's run past the volume", {r, false}, {0, 9000}, nullptr, nullptr},
      {"the table's extension run past the volume", {r, true}, {0, 9000}, nullptr, nullptr},
      {"no NTFS boot sector", {r, false}, {}, flip(3), nullptr},
      {"a cluster size of none", {r, false}, {}, [](Bytes& v) { v[0x0D] = 0; }, nullptr},
      {"the table's own record truncated",
       {r, false},
       {},
       [&](Bytes& v) { Put(v, recordByte(0, 24), 2 * r, 4); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Faults faults = c.faults;
    if (faults.bigFileCluster == 0) faults.bigFileCluster = 200;
    Bytes volume = VolumeBuilder(c.layout, faults).Build();
    if (c.damage) c.damage(volume);
    if (!c.missing) {
      EXPECT_THROW(Scan(volume), platform::Exception);
      continue;
    }
    std::string expected = std::string("unreadable\n") + kExpected;
    expected.erase(expected.find(c.missing), std::string(c.missing).size());
    const std::string dump = Scan(volume);
    // Folder sizes drop with the missing file: compare the file lines, then the root's flag.
    auto files = [](const std::string& text) {
      std::string kept;
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t end = text.find('\n', at) + 1;
        const std::string line = text.substr(at, end - at);
        if (line.find("/ ") == std::string::npos) kept += line;
        at = end;
      }
      return kept;
    };
    EXPECT_EQ(files(dump), files(expected));
  }
}

// Random bytes written anywhere in the boot sector and the table, thousands of times: each
// reading gives a tree or the reader's own error, and never reads out of bounds (the sanitizer
// build runs this too) or asks for more than whole aligned sectors.
TEST(NtfsFaultTest, RandomDamageGivesATreeOrAnError) {
  const std::size_t r = 1024;
  const Bytes clean = VolumeBuilder({r, true}, {}).Build();
  const std::pair<std::size_t, std::size_t> regions[] = {
      {0, 512},
      {VolumeBuilder::RecordOffset(0, r), VolumeBuilder::RecordOffset(kFirstExtentRecords, r) - r},
      {VolumeBuilder::RecordOffset(kFirstExtentRecords, r),
       VolumeBuilder::RecordOffset(kRecords - 1, r) + r}};
  std::mt19937 random(20261213);
  int trees = 0, errors = 0;
  for (int i = 0; i < 3000; ++i) {
    Bytes volume = clean;
    for (int k = 0; k <= i % 4; ++k) {
      const auto [from, to] = regions[random() % 3];
      volume[from + random() % (to - from)] = static_cast<unsigned char>(random());
    }
    try {
      Scan(volume);
      ++trees;
    } catch (const platform::Exception&) {
      ++errors;
    }
  }
  EXPECT_GT(trees, 0);
  EXPECT_GT(errors, 0);
}

// A folder below the root is found as the system finds a path (either separator, names in
// any case) and gives the tree below it alone; files, reparse points and missing names are no
// folder to scan.
// A folder named inside itself (only a damaged table says so) is shown once more, empty and
// marked unreadable, instead of being walked for ever.
TEST(NtfsFaultTest, AFolderInsideItselfIsNotWalkedAgain) {
  Faults faults;
  faults.folderInItself = true;
  MemoryVolume source(VolumeBuilder({1024, false}, faults).Build());
  const platform::ntfs::MftFiles files(source);
  const auto root = BuildFromMft(files, std::string("V") + platform::kPathSeparator);
  std::string expected = kExpected;
  expected.insert(expected.find("ext-name"), "docs/loop/ 0\n");
  EXPECT_EQ(DumpRelative(*root), expected);
  ASSERT_FALSE(root->GetEntry(1)->IsFile());
  const auto* docs = static_cast<const DirEnt*>(root->GetEntry(1));
  ASSERT_FALSE(docs->GetEntry(2)->IsFile());
  const auto* loop = static_cast<const DirEnt*>(docs->GetEntry(2));
  EXPECT_TRUE(loop->IsUnreadable());
  EXPECT_NE(loop->UnreadableReason().find("second name"), std::string::npos);
}

TEST(NtfsFindFolderTest, FoldersAreFoundByPathAsTheSystemFindsThem) {
  MemoryVolume source(VolumeBuilder({1024, false}, {}).Build());
  const platform::ntfs::MftFiles files(source);
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"", 5},           {"/", 5},      {"docs", 16},
      {"\\DOCS\\", 16},  {"dOcS/", 16}, {"docs/a.txt", {}},
      {"junction", {}},  {"doc", {}},   {"docs/nothing", {}},
      {"big.bin/x", {}}, {"\xff", {}},
  };
  for (const auto& [path, record] : cases) EXPECT_EQ(files.FindFolder(path), record) << path;
  const auto docs =
      BuildFromMft(files, std::string("V") + platform::kPathSeparator, *files.FindFolder("Docs"));
  EXPECT_EQ(DumpRelative(*docs), "a.txt 100\nlink2 500\n");
}

}  // namespace
