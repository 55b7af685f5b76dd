// The passes over a FUSE file system (ombrelith-testfs) whose folders share inode numbers,
// against find: the same files with the same sizes, and every folder's size the sum of the
// files below it, with the read-ahead on and off. Only a folder with its ancestor's inode
// differs: find leaves it out, the scan lists it as an empty folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/Waiting.h"
#include "os/posix/ReadAhead.h"
#include "tree/ScanFile.h"
#include "tree/ScanSession.h"
#include "tree/SizeTree.h"

namespace {

constexpr long kFuseMagic = 0x65735546;

// ombrelith-testfs mounted in a new folder for the test's life (in `parent`, which ends in
// "/", when given).
class TestFs {
 public:
  explicit TestFs(const char* mode, const std::string& parent = "/tmp/") {
    std::string pattern = parent + "ombrelith-fuse-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    mount_ = pattern;
    const char* folder = mount_.c_str();
    pid_ = fork();
    if (pid_ == 0) {
      execl(OMBRELITH_TESTFS, OMBRELITH_TESTFS, mode, folder, static_cast<char*>(nullptr));
      _exit(127);
    }
    // Mounting takes the daemon a moment; this waits for it, not for a time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
      struct statfs fs;
      if (statfs(folder, &fs) == 0 && fs.f_type == kFuseMagic) {
        mounted_ = true;
        return;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~TestFs() {
    if (mounted_ && umount2(mount_.c_str(), 0) != 0 && umount2(mount_.c_str(), MNT_DETACH) != 0)
      std::system(("fusermount3 -u -z '" + mount_ + "'").c_str());
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (!mount_.empty()) rmdir(mount_.c_str());
  }
  TestFs(const TestFs&) = delete;
  TestFs& operator=(const TestFs&) = delete;

  bool Mounted() const { return mounted_; }
  // A "hang" file system answers from now on.
  void Release() const {
    if (pid_ > 0) kill(pid_, SIGUSR1);
  }
  std::string Root() const { return mount_ + "/"; }

 private:
  std::string mount_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  pclose(pipe);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Listed {
  std::vector<std::string> files;    // "SIZE<TAB>PATH"
  std::vector<std::string> folders;  // "SIZE<TAB>PATH/", the size of the files below it
};

// What find lists below `root`, folder sizes summed from its files.
Listed ByFind(const std::string& root) {
  Listed listed;
  const std::string top = root.substr(0, root.size() - 1);
  listed.files = Lines("find '" + top + "' -not -type d -printf '%s\\t%p\\n' 2>/dev/null");
  for (const std::string& folder :
       Lines("find '" + top + "' -type d -printf '%p/\\n' 2>/dev/null")) {
    long long size = 0;
    for (const std::string& file : listed.files) {
      const std::size_t tab = file.find('\t');
      if (file.compare(tab + 1, folder.size(), folder) == 0)
        size += std::stoll(file.substr(0, tab));
    }
    listed.folders.push_back(std::to_string(size) + "\t" + folder);
  }
  std::sort(listed.folders.begin(), listed.folders.end());
  return listed;
}

// What a scan gives, run as the program runs it.
Listed ByScan(const std::string& root) {
  std::unique_ptr<DirEnt> tree = ScanSession().Run(root);
  Listed listed;
  std::vector<const DirEnt*> todo{tree.get()};
  while (!todo.empty()) {
    const DirEnt* dir = todo.back();
    todo.pop_back();
    listed.folders.push_back(std::to_string(static_cast<long long>(dir->GetSize())) + "\t" +
                             dir->GetName());
    for (std::int32_t i = 0; i < dir->GetCount(); ++i) {
      const ObjEnt* entry = dir->GetEntry(i);
      if (entry->IsFile())
        listed.files.push_back(std::to_string(static_cast<long long>(entry->GetSize())) + "\t" +
                               entry->GetName());
      else
        todo.push_back(static_cast<const DirEnt*>(entry));
    }
  }
  std::sort(listed.files.begin(), listed.files.end());
  std::sort(listed.folders.begin(), listed.folders.end());
  return listed;
}

TEST(FuseScan, FoldersThatShareInodesAreEachListedAsFindListsThem) {
  if (access("/dev/fuse", F_OK) != 0) GTEST_SKIP() << "no /dev/fuse here: FUSE tests cannot run";
  TestFs fs("shared-inodes");
  ASSERT_TRUE(fs.Mounted()) << "ombrelith-testfs did not mount";
  const std::string root = fs.Root();
  Listed expected = ByFind(root);
  ASSERT_GT(expected.files.size(), 40u) << "find listed too little";
  // The folder with its ancestor's inode: left out by find, an empty folder in the scan.
  expected.folders.push_back("0\t" + root + "c/");
  std::sort(expected.folders.begin(), expected.folders.end());
  for (bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "read ahead" : "read by the pass");
    platform::SetReadAhead(readAhead);
    const std::uint64_t served = platform::ListingsReadAhead();
    const Listed scanned = ByScan(root);
    EXPECT_EQ(scanned.files, expected.files);
    EXPECT_EQ(scanned.folders, expected.folders);
    if (readAhead) {
      EXPECT_GT(platform::ListingsReadAhead(), served) << "nothing was read ahead";
    }
  }
  platform::SetReadAhead(true);
}

TEST(FuseScan, EntriesThatVanishedAfterTheListingAreLeftOutAndTheirFoldersMarked) {
  if (access("/dev/fuse", F_OK) != 0) GTEST_SKIP() << "no /dev/fuse here: FUSE tests cannot run";
  for (bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "read ahead" : "read by the pass");
    platform::SetReadAhead(readAhead);
    std::unique_ptr<DirEnt> tree;
    ScanSession scan;
    std::string root;
    {
      TestFs fs("vanishing");
      ASSERT_TRUE(fs.Mounted()) << "ombrelith-testfs did not mount";
      root = fs.Root();
      tree = scan.Run(root);
      ASSERT_NE(tree, nullptr);
      const Listed scanned = ByScan(root);
      EXPECT_EQ(scanned.files,
                (std::vector<std::string>{"1000\t" + root + "a/f", "5\t" + root + "top"}));
      EXPECT_EQ(scanned.folders,
                (std::vector<std::string>{"1000\t" + root + "a/", "1005\t" + root}));
    }
    // The reason is the one the scan met, kept with the tree: the file system is gone now,
    // and its folder lists as empty.
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    EXPECT_EQ(scan.UnreadableFolders(), 2);
    ASSERT_TRUE(tree->IsUnreadable());
    EXPECT_EQ(tree->UnreadableReason(), "No such file or directory");
    rmdir(root.c_str());
  }
  platform::SetReadAhead(true);
}

// A user who waits, the session pumping, until the progress dialog names what the disk keeps
// it waiting on, and then presses Stop.
struct StopOnceNamed {
  explicit StopOnceNamed(ScanSession& session) {
    session.SetWaitPumpHook([this] { ++waitPumps; });
    session.SetWaitingHook([this, &session](const std::string& what) {
      if (what.empty()) return;
      named = what;
      session.RequestStop();
    });
  }
  StopOnceNamed(const StopOnceNamed&) = delete;  // the hooks hold its address
  StopOnceNamed& operator=(const StopOnceNamed&) = delete;
  int waitPumps = 0;
  std::string named;
};

// The calls still running on some lane once those left behind have had ten seconds to end.
int CallsInFlightOnceEnded() {
  for (int i = 0; i < 1000 && platform::CallsInFlight() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return platform::CallsInFlight();
}

TEST(FuseScan, AStopWhileAMountHangsEndsTheScanAndALaterScanIsExact) {
  if (access("/dev/fuse", F_OK) != 0) GTEST_SKIP() << "no /dev/fuse here: FUSE tests cannot run";
  char top[] = "/tmp/ombrelith-hang-XXXXXX";
  ASSERT_NE(mkdtemp(top), nullptr);
  const std::string root = std::string(top) + "/";
  ASSERT_EQ(mkdir((root + "a").c_str(), 0755), 0);
  {
    TestFs fs("hang", root + "a/");
    ASSERT_TRUE(fs.Mounted()) << "ombrelith-testfs did not mount";
    // Waits on the folder holding the hung mount, pumping, until the folder is named; then
    // the user stops.
    ScanSession scan;
    StopOnceNamed user(scan);
    EXPECT_EQ(scan.Run(root), nullptr);
    EXPECT_GT(user.waitPumps, 0);
    EXPECT_EQ(user.named.compare(0, root.size(), root), 0) << user.named;
    EXPECT_GT(platform::CallsInFlight(), 0) << "the scan did not leave the hung call behind";

    // Once the mount answers, the calls left behind end on their own and a new scan is exact.
    fs.Release();
    const Listed expected = ByFind(root);
    EXPECT_GT(expected.files.size(), 2u) << "find listed too little";
    const Listed scanned = ByScan(root);
    EXPECT_EQ(scanned.files, expected.files);
    EXPECT_EQ(scanned.folders, expected.folders);
    EXPECT_EQ(CallsInFlightOnceEnded(), 0);
  }
  rmdir((root + "a").c_str());
  rmdir(top);
}

// A scan file on a share that stopped answering: its opening waits pumping, a Stop ends the
// load with no tree, and once the share answers the same file is read (and refused: its bytes
// are zeros, no scan file).
TEST(FuseScan, AStopWhileAScanFileHangsEndsTheLoad) {
  if (access("/dev/fuse", F_OK) != 0) GTEST_SKIP() << "no /dev/fuse here: FUSE tests cannot run";
  TestFs fs("hang");
  ASSERT_TRUE(fs.Mounted()) << "ombrelith-testfs did not mount";
  const std::string file = fs.Root() + "a/f";
  ScanSession load;
  StopOnceNamed user(load);
  EXPECT_EQ(load.Load(file), nullptr);
  EXPECT_GT(user.waitPumps, 0);
  EXPECT_EQ(user.named, file);

  fs.Release();
  EXPECT_THROW(ScanSession().Load(file), ScanFileError);
  EXPECT_EQ(CallsInFlightOnceEnded(), 0);
}

}  // namespace
