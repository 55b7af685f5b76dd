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

#include "FakeFileSystem.h"
#include "RemoveTree.h"
#include "ScanTestSupport.h"
#include "tree/ScanFile.h"
#include "tree/ScanFileStream.h"
#include "tree/ScanSession.h"
#include "tree/TreeWalk.h"

namespace {

// Every folder's path and size and every file's, one line each, in tree order.
std::string Dump(const DirEnt& root) {
  // One line per entry, written when the walk enters it. Steps with `leaving` set are skipped, so
  // the text is a pre-order listing that also shows where each folder's entries end.
  std::string text;
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    if (step->leaving) continue;
    // The size goes through `unsigned long long` because `std::to_string` of the double would
    // print fractional digits. For example, 12345 would come out as "12345.000000" and would not
    // match the lines other tests search for, such as "deeper/ 12345".
    text += step->entry->GetName() + " " +
            std::to_string(static_cast<unsigned long long>(step->entry->GetSize())) + "\n";
  }
  return text;
}

// Used where two readings hold the same lines but list a folder's entries in different orders.
// Each line is split off at the newline, the lines are sorted, and they are joined again with a
// newline after each one, so empty text gives an empty string.
std::string Sorted(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line + "\n";
  return sorted;
}

// `command -v` runs through the shell with all its output thrown away. `system` returns 0 only
// when the tool was found, so the caller can skip instead of failing.
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the raw status from `system`. The tests compare it to 0, which holds only when the shell
// ran and the whole command ended with status 0.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// Binary mode keeps newline and other odd bytes exactly as given. An existing file is replaced, so
// the table tests can reuse one path for each case.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file through its stream buffer, bytes unchanged. The tests then search the
// written JSON text for exact fragments.
std::string Slurp(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// A scan that writes its file as it runs, as ombrelith-scan -o does; the file is finished.
std::unique_ptr<DirEnt> ScanWriting(const std::string& folder, const std::string& file) {
  // The stream is handed to the run so that each entry is written while the scan goes on. `Finish`
  // must follow the run, and it is where a file that could not be written reports its error. The
  // /dev/full test below relies on this.
  ScanFileStream stream(file, folder);
  std::unique_ptr<DirEnt> tree = ScanSession().Run(folder, &stream);
  stream.Finish();
  return tree;
}

class ScanFileTest : public ::testing::Test {
 protected:
  // The tree lives in a sub-folder of `base_`, and the exports are written beside it in `base_`.
  // This keeps the export files out of the tree that later scans and tools read.
  void SetUp() override {
    char templ[] = "/tmp/ombrelith-scanfile-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = std::string(templ) + "/";
    tree_ = base_ + "tree/";
    ASSERT_EQ(mkdir(tree_.c_str(), 0755), 0);
  }
  // Removes the tree and every export together.
  void TearDown() override { RemoveTree(base_); }

  // The content is `size` copies of 'x', so the file's apparent size is exactly `size`.
  void File(const std::string& rel, std::size_t size) {
    Write(tree_ + rel, std::string(size, 'x'));
  }
  void Folder(const std::string& rel) { ASSERT_EQ(mkdir((tree_ + rel).c_str(), 0755), 0); }

  // A tree with odd names, nesting, an empty folder and a link; no hard links.
  void MakeOddTree() {
    // The names exercise JSON escaping: a quote, a backslash, a newline, a tab, a trailing space
    // and multi-byte UTF-8. The link points nowhere, so no reader can follow it into other data.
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

  // A fresh session for each scan, so counts and hooks from earlier runs cannot leak in.
  std::string LiveDump() { return Dump(*ScanSession().Run(tree_)); }
  // `EXPECT_TRUE` records a failed load but goes on and returns "". The comparison that follows
  // then also fails, and it shows the live dump.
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
  // Checks that a folder's size includes a file two levels down before any export is compared with
  // this dump.
  ASSERT_NE(live.find("deeper/ 12345"), std::string::npos) << live;

  WriteScanFile(*ScanSession().Run(tree_), base_ + "ours.json");
  EXPECT_EQ(ReadDump(base_ + "ours.json"), live) << "our own export";
  EXPECT_EQ(Dump(*ScanWriting(tree_, base_ + "stream.json")), live);
  EXPECT_EQ(ReadDump(base_ + "stream.json"), live) << "our export written as the scan ran";

  // The external tools are checked only after our own exports have been tested, so a missing tool
  // skips just the rest of the test.
  if (!Have("ncdu") || !Have("gdu")) GTEST_SKIP() << "ncdu or gdu is not installed";
  // ncdu scans the tree itself and writes its export, which our reader must turn into the live
  // tree.
  ASSERT_EQ(Shell("ncdu -0 -o " + base_ + "ncdu.json " + tree_ + " 2>/dev/null"), 0);
  EXPECT_EQ(ReadDump(base_ + "ncdu.json"), live) << "ncdu's export";
  // gdu writes each folder's entries in an order of its own: the same lines, sorted.
  ASSERT_EQ(Shell("gdu --no-progress -o " + base_ + "gdu.json " + tree_ + " >/dev/null 2>&1"), 0);
  // Each side is sorted before comparing, because gdu orders a folder's entries its own way.
  EXPECT_EQ(Sorted(ReadDump(base_ + "gdu.json")), Sorted(live)) << "gdu's export";

  // ncdu reads our export and writes it again: still the same tree.
  ASSERT_EQ(Shell("ncdu -0 -f " + base_ + "ours.json -o " + base_ + "again.json 2>/dev/null"), 0);
  EXPECT_EQ(ReadDump(base_ + "again.json"), live) << "our export, through ncdu";
  ASSERT_EQ(Shell("ncdu -0 -f " + base_ + "stream.json -o " + base_ + "again.json 2>/dev/null"), 0);
  EXPECT_EQ(ReadDump(base_ + "again.json"), live)
      << "the export written as the scan ran, through ncdu";
}

// Three files whose allocated sizes differ from their lengths in different ways: a normal one, an
// empty one and a sparse one.
TEST_F(ScanFileTest, AScanWrittenAsItRunsGivesEachFilesAllocatedSize) {
  File("data", 12345);
  File("empty", 0);
  // Sparse: a mebibyte long with nothing written, so its allocated size is not its length.
  Write(tree_ + "sparse", "");
  // Extends the file to 1048576 bytes without writing anything, so it has a length but few or no
  // blocks.
  ASSERT_EQ(truncate((tree_ + "sparse").c_str(), 1 << 20), 0);
  // Only the file is wanted here; the returned tree is discarded.
  ScanWriting(tree_, base_ + "stream.json");
  const std::string text = Slurp(base_ + "stream.json");
  std::string again;
  if (Have("ncdu")) {
    ASSERT_EQ(Shell("ncdu -0 -f " + base_ + "stream.json -o " + base_ + "again.json 2>/dev/null"),
              0);
    again = Slurp(base_ + "again.json");
  }
  // The expected figures come from `lstat`. `st_blocks` counts 512-byte units, so dsize is
  // `st_blocks * 512`; for example, 32 blocks give 16384.
  for (const char* name : {"data", "empty", "sparse"}) {
    SCOPED_TRACE(name);
    struct stat st;
    ASSERT_EQ(lstat((tree_ + name).c_str(), &st), 0);
    // Our writer gives both sizes; ncdu leaves out those that are 0.
    auto entry = [&](bool zeroes) {
      // The match depends on the key order name, asize, dsize, with no spaces. `zeroes` false
      // drops any size that is 0, so "empty" becomes just `{"name":"empty"}`.
      std::string text = std::string("{\"name\":\"") + name + "\"";
      if (zeroes || st.st_size > 0) text += ",\"asize\":" + std::to_string(st.st_size);
      if (zeroes || st.st_blocks > 0) text += ",\"dsize\":" + std::to_string(st.st_blocks * 512);
      return text + "}";
    };
    EXPECT_NE(text.find(entry(true)), std::string::npos) << text;
    // ncdu reads the allocated size and writes it out again.
    if (!again.empty()) {
      EXPECT_NE(again.find(entry(false)), std::string::npos) << again;
    }
  }
}

TEST_F(ScanFileTest, AScanWhoseFileCannotBeWrittenStaysWholeAndTheFileFailsAtItsEnd) {
  // Enough entries to fill the writer's buffer more than once, onto a full disk.
  for (int i = 0; i < 3000; ++i) File(std::string(40, 'n') + std::to_string(i), 1);
  // Every write to /dev/full fails. The scan must still finish whole: 3000 one-byte files, not
  // aborted. The failure is held back until `Finish`, whose message names the file.
  ScanFileStream stream("/dev/full", tree_);
  const std::unique_ptr<DirEnt> tree = ScanSession().Run(tree_, &stream);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetSize(), 3000.0);
  EXPECT_FALSE(tree->IsAborted());
  try {
    stream.Finish();
    ADD_FAILURE() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
}

TEST_F(ScanFileTest, WhatAScanLeavesOutIsMarkedInItsFileAndReadBackAsTheScanLeftIt) {
  // A pseudo file system's mount point, an entry that vanishes before its query and a folder
  // that cannot be listed, through the file-system seam.
  FakeFileSystem fs;
  // The fake file system stands in for the disk through `platform::SetFileSystem`. It is reset to
  // `nullptr` right after the scan so that later scans read the real disk again.
  const std::string root = ScanTest::Folder({});
  fs.Add(root, {::File("a", 5), Dir("proc"), Vanish("gone"), Dir("locked"), Dir("sub")});
  fs.Pseudo(ScanTest::Folder({"proc"}));
  fs.Add(ScanTest::Folder({"sub"}), {::File("b", 7)});
  platform::SetFileSystem(&fs);
  const std::unique_ptr<DirEnt> live = ScanWriting(root, base_ + "stream.json");
  platform::SetFileSystem(nullptr);
  ASSERT_TRUE(live);
  EXPECT_EQ(CountUnreadable(*live), 2);  // the root (an entry left out) and "locked"

  const std::string text = Slurp(base_ + "stream.json");
  // Each kind of gap has its own mark. The pseudo mount point is a folder array holding only its
  // info, with `excluded`. The vanished entry is an object with `read_error`. The unlistable
  // folder is an array holding only its info, with `read_error`.
  for (const char* marked :
       {"[{\"name\":\"proc\",\"excluded\":\"kernfs\"}]", "{\"name\":\"gone\",\"read_error\":true}",
        "[{\"name\":\"locked\",\"read_error\":true}]"})
    EXPECT_NE(text.find(marked), std::string::npos) << marked << " in\n" << text;

  // Our file is read back as it is, and also after ncdu has rewritten it when ncdu is present.
  // Each reading must match the live tree and its count of unreadable folders.
  std::vector<std::string> files = {base_ + "stream.json"};
  if (Have("ncdu")) {
    ASSERT_EQ(Shell("ncdu -0 -f " + base_ + "stream.json -o " + base_ + "again.json 2>/dev/null"),
              0);
    files.push_back(base_ + "again.json");
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::unique_ptr<DirEnt> read = ReadScanFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(Dump(*read), Dump(*live));
    EXPECT_EQ(CountUnreadable(*read), CountUnreadable(*live));
  }
}

// Names and contents are mismatched on purpose. "plain.gz" is plain JSON, "gzipped.json" is gzip
// and "zstd.gz" is zstd, so only content detection reads all three.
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
  // Runs the command through `popen` and strips each line's trailing newline. If the command
  // cannot be started, the result is empty. `fgets` gives at most 4095 characters per call.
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
  // du prints "bytes<TAB>path" for each folder. Trailing slashes are stripped, keeping a lone "/",
  // and one is appended so the keys take the tree's "…/" form; for example, "…/tree/" becomes
  // "…/tree" and then the key "…/tree/".
  for (const std::string& line : Lines("du -b --apparent-size " + tree_)) {
    std::istringstream in(line);
    long long bytes = 0;
    std::string folder;
    in >> bytes;
    std::getline(in >> std::ws, folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    expected[folder + "/"] = bytes;
  }
  // `find -type d` lists the folder itself and every folder below it. Subtracting their `%s` sizes
  // leaves only file bytes, which is what the tree counts.
  for (auto& [folder, bytes] : expected)
    for (const std::string& size : Lines("find " + folder + " -type d -printf '%s\\n'"))
      bytes -= std::stoll(size);
  // The four folders are tree, a, b and b/c.
  ASSERT_EQ(expected.size(), 4u);
  auto check = [&](const DirEnt& root, const char* what) {
    SCOPED_TRACE(what);
    // 10110 bytes: the 10000-byte file once, whatever its ten links, plus the plain 100-byte and
    // 10-byte files.
    EXPECT_EQ(root.GetSize(), 10000.0 + 100 + 10);
    TreeWalk walk(root);
    while (auto step = walk.Next()) {
      if (step->leaving || step->entry->IsFile()) continue;
      // Only folders are looked up; files are skipped above, since du's figures are given per
      // folder.
      const auto found = expected.find(step->entry->GetName());
      ASSERT_NE(found, expected.end()) << step->entry->GetName();
      EXPECT_EQ(static_cast<long long>(step->entry->GetSize()), found->second)
          << step->entry->GetName();
    }
  };
  // The same check runs on five readings: the live scan, its export, a scan writing as it runs,
  // that file reloaded, and ncdu's export.
  const std::unique_ptr<DirEnt> live = ScanSession().Run(tree_);
  check(*live, "the live scan");
  WriteScanFile(*live, base_ + "ours.json");
  check(*ScanSession().Load(base_ + "ours.json"), "our export");
  check(*ScanWriting(tree_, base_ + "stream.json"), "the live scan writing its file");
  check(*ScanSession().Load(base_ + "stream.json"), "our export written as the scan ran");
  if (!Have("ncdu")) GTEST_SKIP() << "ncdu is not installed";
  ASSERT_EQ(Shell("ncdu -0 -o " + base_ + "ncdu.json " + tree_ + " 2>/dev/null"), 0);
  check(*ScanSession().Load(base_ + "ncdu.json"), "ncdu's export");
  // ncdu takes the links' identities from our file: its own export of it counts them once too.
  ASSERT_EQ(Shell("ncdu -0 -f " + base_ + "stream.json -o " + base_ + "again.json 2>/dev/null"), 0);
  check(*ScanSession().Load(base_ + "again.json"), "our export through ncdu");
}

struct BadFile {
  const char* name;
  std::string content;
  const char* fault;  // a piece of the expected message
};

TEST_F(ScanFileTest, BadFilesGiveAMessageWithTheFileThePositionAndTheFault) {
  // A valid start: version 1, minor 2, empty metadata, and the root folder's array opened with its
  // info. The cases then add the broken part.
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
      {"an unknown escape", head + "{\"name\":\"a\\qb\"}]]", "syntax error"},
      {"a line break inside a name", head + "{\"name\":\"a\nb\"}]]", "syntax error"},
      {"a low surrogate alone", head + "{\"name\":\"\\udc00\"}]]", "syntax error"},
      {"a misspelt flag", head + "{\"name\":\"f\",\"read_error\":tru}]]", "syntax error"},
      {"a broken value under an unknown key", head + "{\"name\":\"f\",\"x\":[1,]}]]",
       "syntax error"},
      {"metadata that is no object", "[1,0,[],[{\"name\":\"/r\"}]]", "an array where"},
  };
  // Each case overwrites the same file. Its message must begin with the path and ": ", give a byte
  // position, and contain the case's fault.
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
  // A gzip header start followed by junk, so decompression fails. The explicit length is needed
  // because the fourth byte is zero and would otherwise end the string.
  Write(base_ + "broken.gz", std::string("\x1f\x8b\x08\x00garbage-not-deflate", 22));
  EXPECT_THROW(ScanSession().Load(base_ + "broken.gz"), ScanFileError);
}

struct GoodFile {
  const char* name;
  std::string content;
  std::string dump;  // Dump of the tree read
  std::int64_t unreadable;
};

TEST_F(ScanFileTest, OddButValidFilesReadAsTheirWritersMeantThem) {
  const std::string head = "[1,2,{},[{\"name\":\"/r\"},";
  // The last two cases: the othfs mount point becomes an empty folder, and its asize of 4096 is
  // not counted. The read_error entry is dropped, and its folder d counts as one unreadable
  // folder.
  const GoodFile cases[] = {
      {"escapes, a surrogate pair among them",
       head + "{\"name\":\"\\u00e9\\ud83d\\ude00\\t\\\"\",\"asize\":3}]]",
       "/r/ 3\n/r/\xc3\xa9\xf0\x9f\x98\x80\t\" 3\n", 0},
      {"bytes that are not UTF-8, as a file system may name files",
       head + "{\"name\":\"\xff\xfe\",\"asize\":1}]]", "/r/ 1\n/r/\xff\xfe 1\n", 0},
      {"unknown keys and metadata holding nested values",
       "[1,2,{\"a\":{\"b\":[1,2,{\"c\":null}]},\"e\":[]},[{\"name\":\"/r\"},{\"name\":\"f\","
       "\"x\":{\"a\":[1,{\"b\":null}],\"c\":-1.5e3},\"asize\":2,\"notreg\":true,\"dsize\":4096}]]",
       "/r/ 2\n/r/f 2\n", 0},
      {"white space of every kind",
       " [ 1 ,\r\n2 ,\t{ } , [ {\"name\" : \"/r\"} , { \"name\":\"f\" , "
       "\"asize\" : 4 } ] ]\n\n",
       "/r/ 4\n/r/f 4\n", 0},
      {"a mount point an older writer marked othfs",
       head + "{\"name\":\"mnt\",\"asize\":4096,\"excluded\":\"othfs\"},{\"name\":\"f\",\"asize\":"
              "1}]]",
       "/r/ 1\n/r/mnt/ 0\n/r/f 1\n", 0},
      {"an entry that could not be read: left out, its folder marked",
       head +
           "[{\"name\":\"d\"},{\"name\":\"x\",\"read_error\":true},{\"name\":\"f\",\"asize\":1}]]]",
       "/r/ 1\n/r/d/ 1\n/r/d/f 1\n", 1},
  };
  for (const GoodFile& c : cases) {
    SCOPED_TRACE(c.name);
    Write(base_ + "good.json", c.content);
    try {
      // A `ScanFileError` is turned into a test failure, so the remaining cases still run.
      const std::unique_ptr<DirEnt> root = ReadScanFile(base_ + "good.json");
      ASSERT_TRUE(root);
      EXPECT_EQ(Dump(*root), c.dump);
      EXPECT_EQ(CountUnreadable(*root), c.unreadable);
    } catch (const ScanFileError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(ScanFileTest, FoldersNestedDeeperThanASmallStackHoldsAreRead) {
  // 8,000 levels read on a 128 KiB stack: a parser or a builder that took stack per level
  // would overflow it.
  constexpr int kLevels = 8000;
  // Each level opens a folder array holding a folder named d. The file at the bottom is followed
  // by kLevels ']' closing those folders, then "]]" closing the root folder and the outer array.
  std::string content = "[1,2,{},[{\"name\":\"/r\"}";
  for (int i = 0; i < kLevels; ++i) content += ",[{\"name\":\"d\"}";
  content += ",{\"name\":\"f\",\"asize\":5}" + std::string(kLevels, ']') + "]]";
  Write(base_ + "deep.json", content);
  std::unique_ptr<DirEnt> root;
  // The load runs on a 128 KiB stack, so any stack use that grows with the nesting depth would
  // overflow it.
  RunOnSmallStack([&] { root = ScanSession().Load(base_ + "deep.json"); }, 128 * 1024);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetSize(), 5.0);
  int depth = 0;
  // Descends through entry 0 while it is a folder; each step adds one, so all 8000 nested folders
  // should be counted.
  for (const DirEnt* dir = root.get(); dir->GetCount() > 0 && !dir->GetEntry(0)->IsFile();
       dir = static_cast<const DirEnt*>(dir->GetEntry(0)))
    ++depth;
  EXPECT_EQ(depth, kLevels);
}

TEST_F(ScanFileTest, AFinishedTreeIsWrittenWithSizesADoubleWouldRound) {
  // 2^53 + 1 bytes: a writer that took the size through a double would write ...992.
  Write(base_ + "big.json",
        "[1,2,{},[{\"name\":\"/r\"},[{\"name\":\"d\"},{\"name\":\"sparse\",\"asize\":"
        "9007199254740993}],{\"name\":\"f\",\"asize\":1}]]");
  // 9007199254740993 has no exact double; the nearest is 9007199254740992. Only an integer path
  // keeps it.
  const std::unique_ptr<DirEnt> read = ScanSession().Load(base_ + "big.json");
  ASSERT_TRUE(read);
  WriteScanFile(*read, base_ + "again.json");
  EXPECT_NE(Slurp(base_ + "again.json").find("\"asize\":9007199254740993"), std::string::npos)
      << Slurp(base_ + "again.json");
  const std::unique_ptr<DirEnt> again = ScanSession().Load(base_ + "again.json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetBytes(), 9007199254740994u);
  EXPECT_EQ(Dump(*again), Dump(*read));
}

TEST_F(ScanFileTest, ATreeWrittenAndReadBackKeepsItsRootsPath) {
  // Root paths with a trailing slash, a repeated slash and a bare "/". The test checks only that
  // writing and reading again leaves the dump unchanged.
  for (const char* root : {"/r", "/r/", "/", "//", "//r//"}) {
    SCOPED_TRACE(root);
    Write(base_ + "root.json", std::string("[1,2,{},[{\"name\":\"") + root +
                                   "\"},[{\"name\":\"d\"},{\"name\":\"f\",\"asize\":1}]]]");
    const std::unique_ptr<DirEnt> read = ScanSession().Load(base_ + "root.json");
    ASSERT_TRUE(read);
    WriteScanFile(*read, base_ + "again.json");
    const std::unique_ptr<DirEnt> again = ScanSession().Load(base_ + "again.json");
    ASSERT_TRUE(again);
    EXPECT_EQ(Dump(*again), Dump(*read));
  }
}

TEST_F(ScanFileTest, ADecompressionBombIsRefusedBeforeItFillsMemory) {
  if (!Have("zstd")) GTEST_SKIP() << "zstd is not installed";
  // 512 MiB of blanks after a valid start, in a few kilobytes.
  const std::string bomb = base_ + "bomb.zst";
  // A valid start followed by 512 MiB of blanks, which zstd compresses to a few kilobytes. The
  // load must stop with a "decompression bomb" error instead of growing its buffer.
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
  // The third pump requests a stop. Load must return `nullptr`, and `pumps` staying at 3 shows
  // that no pump runs after the stop.
  session.SetPumpHook([&] {
    if (++pumps == 3) session.RequestStop();
  });
  session.SetProgressHook([&](std::int32_t p) { progress.push_back(p); });
  EXPECT_EQ(session.Load(base_ + "many.json"), nullptr);
  EXPECT_EQ(pumps, 3);
  ScanSession whole;
  whole.SetProgressHook([&](std::int32_t p) { progress.push_back(p); });
  // The second, uninterrupted load shares the `progress` vector. Its last report must be 100,
  // meaning the whole file was read.
  ASSERT_TRUE(whole.Load(base_ + "many.json"));
  EXPECT_EQ(progress.back(), 100);
}

}  // namespace
