// The passes over real folders made at run time: listing order, exact sizes, links (also one
// swapped in for a folder while scans run), pseudo file systems, names that are not text, a
// tree deeper than the longest path and the descriptor limit, a bind-mount loop, and folders
// an unprivileged user can't list or query. Cases that need a changed process (a lower
// descriptor limit, a mount namespace, another user) run in a child process.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

#include "RemoveTree.h"
#include "ScanTestSupport.h"
#include "os/posix/ReadAhead.h"
#include "tree/TreeWalk.h"

namespace {

// Runs `body` in a child process and returns what it returned; "crashed" when the child
// ended without answering.
std::string InChild(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    std::string answer;
    try {
      answer = body();
    } catch (const std::exception& e) {
      answer = std::string("threw: ") + e.what();
    }
    if (write(pipeFds[1], answer.data(), answer.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "crashed: " + answer;
  return answer;
}

// A tree as text: each folder's path and entry count, then its entries in order (a file
// with its size), then its sub-folders the same way.
std::string Describe(const DirEnt& root) {
  std::string text;
  std::vector<const DirEnt*> todo{&root};
  while (!todo.empty()) {
    const DirEnt* dir = todo.back();
    todo.pop_back();
    text += dir->GetName() + " " + std::to_string(dir->GetCount()) + "\n";
    for (std::int32_t i = dir->GetCount() - 1; i >= 0; --i)
      if (!dir->GetEntry(i)->IsFile()) todo.push_back(static_cast<const DirEnt*>(dir->GetEntry(i)));
    for (std::int32_t i = 0; i < dir->GetCount(); ++i) {
      const ObjEnt* entry = dir->GetEntry(i);
      if (entry->IsFile())
        text += entry->GetName() + " " + std::to_string(static_cast<long long>(entry->GetSize())) +
                "\n";
    }
  }
  return text;
}

// The lines of `text`, sorted: a tree's description in an order that does not depend on
// the order the file system lists its folders in.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The number of entries in /proc/self/`what` ("fd", "task"), "." and ".." left out.
int Count(const char* what) {
  int n = 0;
  DIR* dir = opendir((std::string("/proc/self/") + what).c_str());
  while (dirent* e = dir ? readdir(dir) : nullptr)
    if (e->d_name[0] != '.') ++n;
  if (dir) closedir(dir);
  return n;
}

class PosixScanTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    char templ[] = "/tmp/ombrelith-tree-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = std::string(templ) + "/";
  }
  void TearDown() override {
    platform::SetReadAhead(true);
    RemoveTree(root);
    ScanTest::TearDown();
  }

  void Write(const std::string& rel, std::size_t size) {
    int fd = open((root + rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + rel);
    if (size && ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate");
    close(fd);
  }
  void MakeDir(const std::string& rel) {
    if (mkdir((root + rel).c_str(), 0755) != 0) throw std::runtime_error("cannot mkdir " + rel);
  }
  // The names of folder `rel` as readdir lists them, . and .. left out.
  std::vector<std::string> Listed(const std::string& rel) {
    std::vector<std::string> names;
    DIR* dir = opendir((root + rel).c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    if (dir) closedir(dir);
    return names;
  }
  std::unique_ptr<DirEnt> CountedThenScanned(const std::string& path) {
    scan.CountPass(path).reset();
    return scan.SizePass(path);
  }

  std::string root;
};

TEST_F(PosixScanTest, ARealTreeKeepsListingOrderPathsAndExactSizes) {
  MakeDir("sub");
  Write("sub/empty", 0);
  Write("sub/big", 5000000);
  Write("sub/sparse", (std::size_t{1} << 32) + 5);  // past 32 bits; sparse, so it costs no disk
  for (int i = 0; i < 50; ++i) Write("f" + std::to_string(i), static_cast<std::size_t>(i) * 3);
  auto tree = CountedThenScanned(root);
  const std::vector<std::string> names = Listed("");
  ASSERT_EQ(tree->GetCount(), static_cast<std::int32_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    ObjEnt* entry = tree->GetEntry(static_cast<std::int32_t>(i));
    EXPECT_EQ(entry->GetName(), root + names[i] + (names[i] == "sub" ? "/" : ""));
    EXPECT_EQ(entry->IsFile(), names[i] == "sub" ? 0 : 1);
  }
  EXPECT_EQ(tree->GetSize(), 4294967301.0 + 5000000.0 + 3.0 * (49 * 50 / 2));
  EXPECT_EQ(scan.EntriesCounted(), 54);
  EXPECT_EQ(scan.EntriesScanned(), 54);
}

TEST_F(PosixScanTest, LinksAreFilesOfTheirOwnSizeAndNeverFollowed) {
  MakeDir("d");
  Write("d/payload", 1000000);
  ASSERT_EQ(symlink("..", (root + "d/up").c_str()), 0);  // a loop back to the root
  ASSERT_EQ(symlink((root + "d").c_str(), (root + "todir").c_str()), 0);
  ASSERT_EQ(symlink("d/payload", (root + "tofile").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (root + "dangling").c_str()), 0);
  auto tree = CountedThenScanned(root);
  EXPECT_EQ(scan.EntriesCounted(), 6);
  double links = 0;
  for (std::int32_t i = 0; i < tree->GetCount(); ++i) {
    ObjEnt* entry = tree->GetEntry(i);
    std::string name = entry->GetName();
    if (name == root + "d/") continue;
    EXPECT_EQ(entry->IsFile(), 1) << name;
    links += entry->GetSize();
  }
  const double expected =
      static_cast<double>(root.size() + 1 + strlen("d/payload") + strlen("nowhere"));
  EXPECT_EQ(links, expected);
  EXPECT_EQ(tree->GetSize(), 1000000.0 + 2 + expected) << "the payload is counted once";
}

TEST_F(PosixScanTest, PseudoFileSystemsAreListedAsEmpty) {
  for (const char* path : {"/proc/", "/sys/"}) {
    struct stat st;
    if (stat(path, &st) != 0) continue;
    SCOPED_TRACE(path);
    NewSession();
    auto tree = CountedThenScanned(path);
    EXPECT_EQ(tree->GetCount(), 0);
    EXPECT_EQ(tree->GetSize(), 0.0);
    EXPECT_EQ(tree->IsAborted(), 0);
    EXPECT_EQ(scan.EntriesCounted(), 0);
  }
  // As a sub-folder: the mount point is an empty folder.
  EXPECT_EQ(scan.SizePass("/proc/", 1)->GetCount(), 0);
}

TEST_F(PosixScanTest, NamesAreKeptByteForByte) {
  const std::vector<std::string> odd{
      "\xff\xfe not text",       "new\nline", "back\\slash", " lead", "trail ", "*?<>|",
      "\xe6\x97\xa5\xe6\x9c\xac"};
  for (const std::string& name : odd) Write(name, name.size());
  MakeDir("dir\nwith\\odd\x80");
  Write("dir\nwith\\odd\x80/x", 1);
  auto tree = CountedThenScanned(root);
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < tree->GetCount(); ++i) names.push_back(tree->GetEntry(i)->GetName());
  for (const std::string& name : odd)
    EXPECT_NE(std::find(names.begin(), names.end(), root + name), names.end()) << name;
  const std::string dir = root + "dir\nwith\\odd\x80/";
  auto it = std::find(names.begin(), names.end(), dir);
  ASSERT_NE(it, names.end());
  auto* sub = static_cast<DirEnt*>(tree->GetEntry(static_cast<std::int32_t>(it - names.begin())));
  ASSERT_EQ(sub->GetCount(), 1);
  EXPECT_EQ(sub->GetEntry(0)->GetName(), dir + "x");
  EXPECT_EQ(tree->GetCount(), static_cast<std::int32_t>(odd.size() + 1));
}

TEST_F(PosixScanTest, ADeepTreeIsExactAtTheLowestDescriptorLimitAndWithTheReadAheadOnASmallStack) {
  // 400 levels of 50-character names, five times the longest path, with two one-byte files at
  // each level whose names vary, so that some levels list them after the next level's folder.
  constexpr int kLevels = 400;
  const std::string part(50, 'd');
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kLevels; ++level) {
    for (const std::string& name :
         {"f" + std::to_string(level % 17), "g" + std::to_string(level % 13)}) {
      const int fileFd = openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fileFd, 0);
      ASSERT_EQ(write(fileFd, "x", 1), 1);
      close(fileFd);
    }
    if (level + 1 == kLevels) break;
    ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
    const int sub = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(sub, 0);
    fd = sub;
  }
  close(fd);
  // At 16 descriptors the read-ahead has none to spare and the pass reads every folder; at
  // the usual limit the read-ahead serves the folders it read.
  for (const rlim_t descriptors : {rlim_t{16}, rlim_t{1024}}) {
    SCOPED_TRACE(descriptors);
    const std::string answer = InChild([&] {
      const rlimit limit{descriptors, descriptors};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
      std::string result;
      const std::uint64_t served = platform::ListingsReadAhead();
      RunOnSmallStack(
          [&] {
            std::unique_ptr<DirEnt> tree = CountedThenScanned(root);
            int depth = 0, files = 0;
            for (const DirEnt* dir = tree.get(); dir;) {
              const DirEnt* next = nullptr;
              for (std::int32_t i = 0; i < dir->GetCount(); ++i) {
                if (dir->GetEntry(i)->IsFile())
                  ++files;
                else
                  next = static_cast<const DirEnt*>(dir->GetEntry(i));
              }
              if (next) ++depth;
              dir = next;
            }
            result = std::to_string(depth) + " " + std::to_string(files) + " " +
                     std::to_string(static_cast<long long>(tree->GetSize())) + " " +
                     std::to_string(tree->IsAborted()) + " " +
                     std::to_string(scan.EntriesCounted()) +
                     (platform::ListingsReadAhead() > served ? " read ahead" : "");
          },
          256 * 1024);
      return result;
    });
    EXPECT_EQ(answer, std::to_string(kLevels - 1) + " " + std::to_string(2 * kLevels) + " " +
                          std::to_string(2 * kLevels) + " 0 12" +
                          (descriptors > 16 ? " read ahead" : ""));
  }
}

TEST_F(PosixScanTest, ALinkSwappedInForAFolderDuringScansIsNeverFollowed) {
  // R/x is a folder and R/y a link to a folder outside R; a thread keeps exchanging them.
  const std::string outside = root.substr(0, root.size() - 1) + "-outside/";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  const int marker = open((outside + "OUTSIDE").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(marker, 0);
  close(marker);
  MakeDir("x");
  for (int i = 0; i < 20; ++i) Write("x/f" + std::to_string(i), 1);
  ASSERT_EQ(symlink(outside.c_str(), (root + "y").c_str()), 0);
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done)
      renameat2(AT_FDCWD, (root + "x").c_str(), AT_FDCWD, (root + "y").c_str(), RENAME_EXCHANGE);
  });
  int followed = 0;
  for (int i = 0; i < 300; ++i) {
    if (Describe(*scan.SizePass(root)).find("OUTSIDE") != std::string::npos) ++followed;
  }
  done = true;
  swapper.join();
  unlink((outside + "OUTSIDE").c_str());
  rmdir(outside.c_str());
  EXPECT_EQ(followed, 0) << "scans that listed a folder outside the root";
}

TEST_F(PosixScanTest, AFolderBoundInsideItselfIsNotEnteredAndAnotherBoundFolderIsListed) {
  // Both mounts are two levels down, in a folder the read-ahead reads, which leaves mounts
  // to the pass: x loops back to the root, m shows src again.
  Write("f", 1000);
  MakeDir("a");
  MakeDir("a/src");
  Write("a/src/g", 7);
  MakeDir("a/b");
  MakeDir("a/b/x");
  MakeDir("a/b/m");
  for (bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "read ahead" : "read by the pass");
    const std::string answer = InChild([&] {
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(root.c_str(), (root + "a/b/x").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
          mount((root + "a/src").c_str(), (root + "a/b/m").c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("skip");
      platform::SetReadAhead(readAhead);
      std::unique_ptr<DirEnt> tree = CountedThenScanned(root);
      return Describe(*tree) + "counted " + std::to_string(scan.EntriesCounted()) + "\n";
    });
    if (answer == "skip") GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(
        SortedLines(answer),
        (std::vector<std::string>{root + " 2", root + "a/ 2", root + "a/b/ 2", root + "a/b/m/ 1",
                                  root + "a/b/m/g 7", root + "a/b/x/ 0", root + "a/src/ 1",
                                  root + "a/src/g 7", root + "f 1000", "counted 8"}))
        << answer;
  }
}

TEST_F(PosixScanTest, WhatAUserCannotReadIsLeftOutAndItsFolderMarkedWithTheReason) {
  // noexec can be listed but not searched: its entries can't be queried. closed can't be
  // listed, but its parent can be searched. Read by the pass, gone vanishes after the root's
  // listing and its queries were read (a chunk at a time, before the pass's first entry), so
  // it cannot be opened any more. (A worker of the read-ahead may read it before or after it
  // goes, so it is made only for the pass; tests/fusefs has an entry that vanishes for both.)
  ASSERT_EQ(chmod(root.c_str(), 0777), 0);
  MakeDir("noexec");
  Write("noexec/f", 3);
  MakeDir("noexec/sub");
  MakeDir("closed");
  Write("closed/g", 4);
  Write("ok", 5);
  ASSERT_EQ(chmod((root + "noexec").c_str(), 0644), 0);
  ASSERT_EQ(chmod((root + "closed").c_str(), 0), 0);
  for (bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "read ahead" : "read by the pass");
    if (!readAhead) MakeDir("gone");
    const std::string answer = InChild([&] {
      if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("no user");
      platform::SetReadAhead(readAhead);
      onPump = [&](int) { rmdir((root + "gone").c_str()); };
      std::unique_ptr<DirEnt> tree = scan.SizePass(root);
      std::string text =
          Describe(*tree) + "unreadable " + std::to_string(scan.UnreadableFolders()) + "\n";
      TreeWalk walk(*tree);
      while (auto step = walk.Next())
        if (!step->leaving && step->entry->IsUnreadable())
          text += "why " + step->entry->GetName() + ": " +
                  static_cast<const DirEnt*>(step->entry)->UnreadableReason() + "\n";
      return text;
    });
    // `gone`, which could not be opened any more, is kept, empty, and marked.
    std::vector<std::string> expected{root + "closed/ 0", root + "noexec/ 0", root + "ok 5",
                                      "why " + root + "closed/: Permission denied",
                                      "why " + root + "noexec/: Permission denied"};
    if (readAhead) {
      expected.insert(expected.end(), {root + " 3", "unreadable 2"});
    } else {
      expected.insert(expected.end(), {root + " 4", root + "gone/ 0", "unreadable 3",
                                       "why " + root + "gone/: No such file or directory"});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(answer), expected) << answer;
  }
}

TEST_F(PosixScanTest, TheReadAheadGivesTheTreesAndCountsOfAWalkWithout) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A random tree: 120 folders, each under a random earlier one, and 600 files.
    std::mt19937 random(seed);
    const std::string top = root + "t" + std::to_string(seed) + "/";
    MakeDir("t" + std::to_string(seed));
    std::vector<std::string> folders{top};
    for (int i = 0; i < 120; ++i) {
      const std::string folder = folders[random() % folders.size()] + "d" + std::to_string(i) + "/";
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      folders.push_back(folder);
    }
    for (int i = 0; i < 600; ++i)
      Write(folders[random() % folders.size()].substr(root.size()) + "f" + std::to_string(i),
            random() % 100000);
    std::string texts[2];
    std::int32_t counted[2];
    const std::uint64_t servedBefore = platform::ListingsReadAhead();
    for (int on = 0; on < 2; ++on) {
      platform::SetReadAhead(on == 1);
      NewSession();
      progress.clear();
      std::unique_ptr<DirEnt> tree = CountedThenScanned(top);
      texts[on] = Describe(*tree) + "scanned " + std::to_string(scan.EntriesScanned());
      counted[on] = scan.EntriesCounted();
    }
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(counted[1], counted[0]);
    EXPECT_GT(platform::ListingsReadAhead(), servedBefore) << "nothing was read ahead";
  }
}

TEST_F(PosixScanTest, FoldersBeyondTheReadAheadsRoomGiveTheTreesOfAWalkWithout) {
  // Five folders of 20,000 files take more room than the read-ahead has for listings, so its
  // workers wait for the pass, and the pass waits for them; one of 60,000 is larger than one
  // listing may be and is left to the pass. Each also holds sub-folders, queued mid-read.
  const int files[] = {20000, 60000, 20000, 20000, 20000, 20000};
  for (int i = 0; i < 6; ++i) {
    const std::string big = "big" + std::to_string(i);
    MakeDir(big);
    const int fd = open((root + big).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int f = 0; f < files[i]; ++f) {
      const int file = openat(fd, ("f" + std::to_string(f)).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(file, 0);
      close(file);
    }
    close(fd);
    for (int d = 0; d < 20; ++d) {
      MakeDir(big + "/d" + std::to_string(d));
      Write(big + "/d" + std::to_string(d) + "/g", static_cast<std::size_t>(i * 100 + d));
    }
  }
  // The pass dawdles over the root's first entries, so that the workers run out of room.
  onPump = [](int pump) {
    if (pump < 12) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  };
  std::string texts[2];
  const std::uint64_t servedBefore = platform::ListingsReadAhead();
  for (int on = 0; on < 2; ++on) {
    platform::SetReadAhead(on == 1);
    NewSession();
    pumps = 0;
    std::unique_ptr<DirEnt> tree = CountedThenScanned(root);
    texts[on] = Describe(*tree) + "counted " + std::to_string(scan.EntriesCounted()) + " scanned " +
                std::to_string(scan.EntriesScanned());
  }
  EXPECT_TRUE(texts[1] == texts[0]) << "the trees differ";
  EXPECT_NE(texts[0].find(root + "big1/f59999 0\n"), std::string::npos);
  EXPECT_GT(platform::ListingsReadAhead(), servedBefore) << "nothing was read ahead";
}

TEST_F(PosixScanTest, AStopLeavesNoWorkerAndNoOpenDescriptor) {
  for (int i = 0; i < 40; ++i) {
    MakeDir("d" + std::to_string(i));
    for (int j = 0; j < 10; ++j) MakeDir("d" + std::to_string(i) + "/e" + std::to_string(j));
  }
  const int threads = Count("task"), descriptors = Count("fd");
  int threadsDuring = 0;
  onPump = [&](int pump) {
    if (pump == 100) {
      threadsDuring = Count("task");
      scan.RequestStop();
    }
  };
  EXPECT_EQ(scan.SizePass(root)->IsAborted(), 1);
  EXPECT_GT(threadsDuring, threads) << "the read-ahead was not running";
  // A stop waits only briefly for the workers (a disk may keep one in a call); on a healthy
  // disk they end and close everything at once, or on a loaded machine a moment later.
  for (int i = 0; i < 1000 && (Count("task") != threads || Count("fd") != descriptors); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Count("task"), threads);
  EXPECT_EQ(Count("fd"), descriptors);
}

}  // namespace
