// Scan files against real files from the real tools: a fixture tree made here, exported by
// Debian's ncdu and gdu and by our writer, read back by our reader and by ncdu; every reading
// must give the live scan's tree. Then the bad files, as a table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RemoveTree.h"
#include "ScanTestSupport.h"
#include "tree/ScanFile.h"
#include "tree/ScanSession.h"
#include "tree/TreeWalk.h"

namespace {

// Every folder's path and size and every file's, one line each, in tree order.
std::string Dump(const DirEnt& root) {
  std::string text;
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    if (step->leaving) continue;
    text += step->entry->GetName() + " " +
            std::to_string(static_cast<unsigned long long>(step->entry->GetSize())) + "\n";
  }
  return text;
}

std::string Sorted(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line + "\n";
  return sorted;
}

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ScanFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/ombrelith-scanfile-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = std::string(templ) + "/";
    tree_ = base_ + "tree/";
    ASSERT_EQ(mkdir(tree_.c_str(), 0755), 0);
  }
  void TearDown() override { RemoveTree(base_); }

  void File(const std::string& rel, std::size_t size) {
    Write(tree_ + rel, std::string(size, 'x'));
  }
  void Folder(const std::string& rel) { ASSERT_EQ(mkdir((tree_ + rel).c_str(), 0755), 0); }

  // A tree with odd names, nesting, an empty folder and a link; no hard links.
  void MakeOddTree() {
    Folder("sub");
    Folder("sub/deeper");
    Folder("empty");
    Folder("\xe6\x97\xa5\xe6\x9c\xac");
    File("sub/deeper/data", 12345);
    File("sub/a \"quoted\" name", 7);
    File("back\\slash", 3);
    File("new\nline", 5);
    File("\xe6\x97\xa5\xe6\x9c\xac/\xe6\x96\x87", 99);
    File("tab\tand space ", 1);
    ASSERT_EQ(symlink("nowhere/at/all", (tree_ + "link").c_str()), 0);
  }

  std::string LiveDump() { return Dump(*ScanSession().Run(tree_)); }
  std::string ReadDump(const std::string& file) {
    std::unique_ptr<DirEnt> root = ScanSession().Load(file);
    EXPECT_TRUE(root);
    return root ? Dump(*root) : "";
  }

  std::string base_, tree_;
};

TEST_F(ScanFileTest, EveryToolsExportReadsBackAsTheLiveScan) {
  MakeOddTree();
  const std::string live = LiveDump();
  ASSERT_NE(live.find("deeper/ 12345"), std::string::npos) << live;

  WriteScanFile(*ScanSession().Run(tree_), base_ + "ours.json");
  EXPECT_EQ(ReadDump(base_ + "ours.json"), live) << "our own export";

  if (!Have("ncdu") || !Have("gdu")) GTEST_SKIP() << "ncdu or gdu is not installed";
  ASSERT_EQ(Shell("ncdu -0 -o " + base_ + "ncdu.json " + tree_ + " 2>/dev/null"), 0);
  EXPECT_EQ(ReadDump(base_ + "ncdu.json"), live) << "ncdu's export";
  // gdu writes each folder's entries in an order of its own: the same lines, sorted.
  ASSERT_EQ(Shell("gdu --no-progress -o " + base_ + "gdu.json " + tree_ + " >/dev/null 2>&1"), 0);
  EXPECT_EQ(Sorted(ReadDump(base_ + "gdu.json")), Sorted(live)) << "gdu's export";

  // ncdu reads our export and writes it again: still the same tree.
  ASSERT_EQ(Shell("ncdu -0 -f " + base_ + "ours.json -o " + base_ + "again.json 2>/dev/null"), 0);
  EXPECT_EQ(ReadDump(base_ + "again.json"), live) << "our export, through ncdu";
}

TEST_F(ScanFileTest, CompressedFilesAreToldByTheirContentNotTheirName) {
  MakeOddTree();
  const std::string live = LiveDump();
  WriteScanFile(*ScanSession().Run(tree_), base_ + "plain.gz");
  EXPECT_EQ(ReadDump(base_ + "plain.gz"), live);
  ASSERT_EQ(Shell("gzip -c " + base_ + "plain.gz > " + base_ + "gzipped.json"), 0);
  EXPECT_EQ(ReadDump(base_ + "gzipped.json"), live);
  if (!Have("zstd")) GTEST_SKIP() << "zstd is not installed";
  ASSERT_EQ(Shell("zstd -q -c " + base_ + "plain.gz > " + base_ + "zstd.gz"), 0);
  EXPECT_EQ(ReadDump(base_ + "zstd.gz"), live);
}

// Lines of a command's output.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    pclose(out);
  }
  return lines;
}

TEST_F(ScanFileTest, AHardLinkedFileCountsOnceAsDuCountsIt) {
  // One 10,000-byte file with nine more links over three folders, and plain files.
  Folder("a");
  Folder("b");
  Folder("b/c");
  File("a/original", 10000);
  File("a/plain", 100);
  File("b/c/plain", 10);
  for (const char* name :
       {"a/l1", "a/l2", "b/l3", "b/l4", "b/l5", "b/c/l6", "b/c/l7", "b/c/l8", "l9"})
    ASSERT_EQ(link((tree_ + "a/original").c_str(), (tree_ + name).c_str()), 0);
  // du, in one run over the tree, counts a file at the first of its links that it meets, in
  // listing order, as the scan does. Its figures also hold the folders' own sizes, which the
  // tree does not count: those come off.
  std::map<std::string, long long> expected;
  for (const std::string& line : Lines("du -b --apparent-size " + tree_)) {
    std::istringstream in(line);
    long long bytes = 0;
    std::string folder;
    in >> bytes;
    std::getline(in >> std::ws, folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    expected[folder + "/"] = bytes;
  }
  for (auto& [folder, bytes] : expected)
    for (const std::string& size : Lines("find " + folder + " -type d -printf '%s\\n'"))
      bytes -= std::stoll(size);
  ASSERT_EQ(expected.size(), 4u);
  auto check = [&](const DirEnt& root, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(root.GetSize(), 10000.0 + 100 + 10);
    TreeWalk walk(root);
    while (auto step = walk.Next()) {
      if (step->leaving || step->entry->IsFile()) continue;
      const auto found = expected.find(step->entry->GetName());
      ASSERT_NE(found, expected.end()) << step->entry->GetName();
      EXPECT_EQ(static_cast<long long>(step->entry->GetSize()), found->second)
          << step->entry->GetName();
    }
  };
  const std::unique_ptr<DirEnt> live = ScanSession().Run(tree_);
  check(*live, "the live scan");
  WriteScanFile(*live, base_ + "ours.json");
  check(*ScanSession().Load(base_ + "ours.json"), "our export");
  if (!Have("ncdu")) GTEST_SKIP() << "ncdu is not installed";
  ASSERT_EQ(Shell("ncdu -0 -o " + base_ + "ncdu.json " + tree_ + " 2>/dev/null"), 0);
  check(*ScanSession().Load(base_ + "ncdu.json"), "ncdu's export");
}

struct BadFile {
  const char* name;
  std::string content;
  const char* fault;  // a piece of the expected message
};

TEST_F(ScanFileTest, BadFilesGiveAMessageWithTheFileThePositionAndTheFault) {
  const std::string head = "[1,2,{},[{\"name\":\"/r\"},";
  const BadFile cases[] = {
      {"not JSON", "hello", "syntax error"},
      {"empty", "", "syntax error"},
      {"truncated", head + "{\"name\":\"f\",\"asize\":1}", "syntax error"},
      {"major version 2", "[2,0,{},[{\"name\":\"/r\"}]]", "version 2"},
      {"no tree", "[1,0,{}]", "no tree"},
      {"a size as text", head + "{\"name\":\"f\",\"asize\":\"12\"}]]", "a text where"},
      {"a negative size", head + "{\"name\":\"f\",\"asize\":-5}]]", "negative"},
      {"a fractional size", head + "{\"name\":\"f\",\"asize\":1.5}]]", "whole number"},
      {"a size past 64 bits", head + "{\"name\":\"f\",\"asize\":99999999999999999999}]]",
       "whole number"},
      {"an entry with no name", head + "{\"asize\":1}]]", "without a name"},
      {"a name that climbs", head + "{\"name\":\"..\",\"asize\":1}]]", "not a single file name"},
      {"a name with a separator", head + "{\"name\":\"a/b\",\"asize\":1}]]",
       "not a single file name"},
      {"a folder without its info", head + "[]]]", "without its info"},
      {"a folder starting with a folder", head + "[[{\"name\":\"x\"}]]]]",
       "does not start with its info"},
      {"deep nesting", "[1,0,{},[{\"name\":\"/r\"}," + std::string(1000000, '['),
       "does not start with its info"},
      {"garbage after the tree", "[1,0,{},[{\"name\":\"/r\"}]] x", "syntax error"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = base_ + "bad.json";
    Write(path, c.content);
    try {
      ScanSession().Load(path);
      ADD_FAILURE() << "no error";
    } catch (const ScanFileError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
      EXPECT_NE(what.find("at byte "), std::string::npos) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << what;
    }
  }
  // Files that cannot be opened, and data that does not decompress.
  EXPECT_THROW(ScanSession().Load(base_ + "no such file"), ScanFileError);
  Write(base_ + "broken.gz", std::string("\x1f\x8b\x08\x00garbage-not-deflate", 22));
  EXPECT_THROW(ScanSession().Load(base_ + "broken.gz"), ScanFileError);
}

TEST_F(ScanFileTest, FoldersNestedDeeperThanASmallStackHoldsAreRead) {
  // 8,000 levels read on a 128 KiB stack: a parser or a builder that took stack per level
  // would overflow it.
  constexpr int kLevels = 8000;
  std::string content = "[1,2,{},[{\"name\":\"/r\"}";
  for (int i = 0; i < kLevels; ++i) content += ",[{\"name\":\"d\"}";
  content += ",{\"name\":\"f\",\"asize\":5}" + std::string(kLevels, ']') + "]]";
  Write(base_ + "deep.json", content);
  std::unique_ptr<DirEnt> root;
  RunOnSmallStack([&] { root = ScanSession().Load(base_ + "deep.json"); }, 128 * 1024);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetSize(), 5.0);
  int depth = 0;
  for (const DirEnt* dir = root.get(); dir->GetCount() > 0 && !dir->GetEntry(0)->IsFile();
       dir = static_cast<const DirEnt*>(dir->GetEntry(0)))
    ++depth;
  EXPECT_EQ(depth, kLevels);
}

TEST_F(ScanFileTest, ADecompressionBombIsRefusedBeforeItFillsMemory) {
  if (!Have("zstd")) GTEST_SKIP() << "zstd is not installed";
  // 512 MiB of blanks after a valid start, in a few kilobytes.
  const std::string bomb = base_ + "bomb.zst";
  ASSERT_EQ(Shell("(printf '[1,0,{},[{\"name\":\"/r\"},'; head -c 512M /dev/zero | tr '\\0' ' ') | "
                  "zstd -q -c > " +
                  bomb),
            0);
  try {
    ScanSession().Load(bomb);
    ADD_FAILURE() << "the bomb was read";
  } catch (const ScanFileError& e) {
    EXPECT_NE(std::string(e.what()).find("decompression bomb"), std::string::npos) << e.what();
  }
}

TEST_F(ScanFileTest, StopDuringLoadingLeavesNoTree) {
  std::string content = "[1,0,{},[{\"name\":\"/r\"}";
  for (int i = 0; i < 50000; ++i)
    content += ",{\"name\":\"f" + std::to_string(i) + "\",\"asize\":1}";
  content += "]]";
  Write(base_ + "many.json", content);
  ScanSession session;
  int pumps = 0;
  std::vector<std::int32_t> progress;
  session.SetPumpHook([&] {
    if (++pumps == 3) session.RequestStop();
  });
  session.SetProgressHook([&](std::int32_t p) { progress.push_back(p); });
  EXPECT_EQ(session.Load(base_ + "many.json"), nullptr);
  EXPECT_EQ(pumps, 3);
  ScanSession whole;
  whole.SetProgressHook([&](std::int32_t p) { progress.push_back(p); });
  ASSERT_TRUE(whole.Load(base_ + "many.json"));
  EXPECT_EQ(progress.back(), 100);
}

}  // namespace
