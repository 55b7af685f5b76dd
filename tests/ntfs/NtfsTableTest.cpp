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

#include "HandBuiltVolume.h"
#include "NtfsTestSupport.h"
#include "tree/MftScan.h"

namespace {

using namespace handbuilt;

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
