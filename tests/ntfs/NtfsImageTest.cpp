// The MFT reader against real NTFS volumes: images made here by mkntfs in three geometries,
// mounted through ntfs-3g and filled by populate.py (hard links across folders, a file whose
// twelve long names need an $ATTRIBUTE_LIST, sparse, compressed and fragmented files, a named
// stream, a junction, a folder of 50,000 files in the largest image). The tree read from the
// unmounted image must be the mount's tree as find walks it: every file and folder with its size,
// in the order the folders list, each hard-linked file counted at its first name only, as find
// lists the mount.
// ntfsinfo (ntfs-3g's own reader) confirms the geometry and that the fixture holds what it claims.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "NtfsTestSupport.h"
#include "tests/tree/RemoveTree.h"
#include "tree/MftScan.h"

namespace {

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* out = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    pclose(out);
  }
  return text;
}

// The tree below `mount` as find walks it (the folders' listing order, the same order a scan
// walks), counted as a scan counts: a file with several links at its first path only, a link or
// reparse point at its own size. In DumpRelative's form.
std::string FindTree(const std::string& mount) {
  const std::string out =
      Output("find " + mount + " -mindepth 1 2>/dev/null -printf '%P\\0%y\\0%s\\0%i\\0%n\\0'");
  struct Line {
    std::string path;
    bool folder;
    std::uint64_t size;
  };
  std::vector<Line> lines;
  std::map<std::string, std::uint64_t> folders;
  std::set<std::string> inodes;
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\0', at);
    fields.push_back(out.substr(at, end - at));
    at = end + 1;
    if (fields.size() < 5) continue;
    Line line{fields[0], fields[1] == "d", std::stoull(fields[2])};
    if (line.folder) {
      line.path += "/";
      line.size = 0;
      folders[line.path] = 0;
    } else {
      if (std::stoull(fields[4]) > 1 && !inodes.insert(fields[3]).second) line.size = 0;
      for (std::size_t slash = line.path.find('/'); slash != std::string::npos;
           slash = line.path.find('/', slash + 1))
        folders[line.path.substr(0, slash + 1)] += line.size;
    }
    lines.push_back(line);
    fields.clear();
  }
  std::string text;
  for (const Line& line : lines)
    text += line.path + " " + std::to_string(line.folder ? folders[line.path] : line.size) + "\n";
  return text;
}

// An image file read with pread; the descriptor is closed with it.
class ImageFile : public platform::ntfs::BlockSource {
 public:
  explicit ImageFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ImageFile() override {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) override {
    if (offset % 512 || size % 512 || reinterpret_cast<std::uintptr_t>(out) % 512)
      throw std::logic_error("a read that is not whole aligned sectors");
    while (size > 0) {
      const ssize_t n = pread(fd_, out, size, static_cast<off_t>(offset));
      if (n <= 0) throw platform::Exception("cannot read the image");
      out += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

// ntfs-3g serving `image` at `mount` in the foreground, so that its end (the volume written
// back and closed) can be waited for after unmounting.
class Mount {
 public:
  Mount(const std::string& image, const std::string& mount) : mount_(mount) {
    struct stat before;
    if (stat(mount.c_str(), &before) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("ntfs-3g", "ntfs-3g", "-o", "no_detach,streams_interface=xattr", image.c_str(),
             mount.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Mounted once the folder's device changes; a failed mount ends the process instead.
    for (;;) {
      struct stat now;
      if (stat(mount.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
        mounted_ = true;
        return;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(20000);
    }
  }
  ~Mount() { Unmount(); }
  bool mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) std::system(("umount " + mount_).c_str());
    mounted_ = false;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string mount_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

struct Image {
  const char* name;
  const char* mkntfsOptions;
  const char* size;
  const char* populate;  // populate.py's mode
  std::uint32_t recordSize, clusterSize;
};

class NtfsImageTest : public ::testing::TestWithParam<Image> {
 protected:
  void SetUp() override {
    if (!Have("mkntfs") || !Have("ntfs-3g") || !Have("ntfsinfo") ||
        access("/dev/fuse", R_OK | W_OK) != 0)
      GTEST_SKIP() << "ntfs-3g or FUSE is missing (scripts/install-deps test installs ntfs-3g; "
                      "FUSE needs /dev/fuse): the real-volume tests cannot run";
    ASSERT_EQ(geteuid(), 0u) << "mounting through ntfs-3g needs root";
    char templ[] = "/tmp/ombrelith-ntfs-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = std::string(templ) + "/";
    image_ = base_ + "volume.img";
    mount_ = base_ + "mnt";
    ASSERT_EQ(mkdir(mount_.c_str(), 0755), 0);
  }
  void TearDown() override {
    if (!base_.empty()) {
      std::system(("umount " + mount_ + " 2>/dev/null").c_str());
      RemoveTree(base_);
    }
  }
  std::string base_, image_, mount_;
};

TEST_P(NtfsImageTest, TheTableGivesTheTreeFindWalks) {
  const Image& param = GetParam();
  ASSERT_EQ(
      std::system(("truncate -s " + std::string(param.size) + " " + image_ +
                   " && mkntfs -F -f -q " + param.mkntfsOptions + " " + image_ + " >/dev/null 2>&1")
                      .c_str()),
      0);
  std::string expected;
  {
    Mount mount(image_, mount_);
    ASSERT_TRUE(mount.mounted());
    ASSERT_EQ(std::system(
                  ("python3 " OMBRELITH_NTFS_POPULATE " " + mount_ + " " + param.populate).c_str()),
              0);
    expected = FindTree(mount_);
    mount.Unmount();
  }
  ASSERT_NE(expected.find("many/one/base 4321\n"), std::string::npos)
      << "the fixture is not as made";
  ASSERT_NE(expected.find("links/ 10000\n"), std::string::npos) << expected;
  // ntfs-3g shows a junction to another drive as a symbolic link of some length, or cannot
  // stat it at all (find then leaves it out); the system lists it as a reparse-point folder of
  // size 0, between "frag" and "links".
  if (const std::size_t at = expected.find("\njunction "); at != std::string::npos)
    expected.erase(at + 1, expected.find('\n', at + 1) - at);
  expected.insert(expected.find("\nlinks/ ") + 1, "junction 0\n");

  ImageFile file(image_);
  ASSERT_TRUE(file.ok());
  const platform::ntfs::MftFiles files(file);
  EXPECT_EQ(files.SkippedRecords(), 0u) << files.FirstSkipReason();
  EXPECT_EQ(files.geometry().bytesPerRecord, param.recordSize);
  EXPECT_EQ(files.geometry().bytesPerCluster, param.clusterSize);
  const std::unique_ptr<DirEnt> read = BuildFromMft(files, mount_ + "/");
  EXPECT_EQ(DumpRelative(*read), expected);

  // The reader reports after every 1 MiB of the table at most, so a caller pumping there
  // answers a Stop at once; a stop ends the reading at the call that asked for it.
  std::vector<std::uint64_t> reads;
  const platform::ntfs::MftFiles reported(file, [&](std::uint64_t read, std::uint64_t records) {
    EXPECT_EQ(records, files.RecordCount());
    reads.push_back(read);
    return true;
  });
  const std::uint64_t perChunk =
      platform::ntfs::MftFiles::kChunkBytes / files.geometry().bytesPerRecord;
  ASSERT_FALSE(reads.empty());
  EXPECT_LE(reads.front(), perChunk);
  for (std::size_t i = 1; i < reads.size(); ++i) {
    EXPECT_GE(reads[i], reads[i - 1]);
    EXPECT_LE(reads[i] - reads[i - 1], perChunk);
  }
  EXPECT_EQ(reads.back(), files.RecordCount());
  const int stopAt = std::min<int>(3, static_cast<int>(reads.size()));
  int calls = 0;
  EXPECT_THROW(platform::ntfs::MftFiles(
                   file, [&](std::uint64_t, std::uint64_t) { return ++calls < stopAt; }),
               platform::ntfs::MftFiles::Stopped);
  EXPECT_EQ(calls, stopAt);

  // A stop while the tree is built ends it at the next check (every few thousand entries): what
  // was built so far comes back marked aborted. Only the largest image has enough entries.
  if (std::count(expected.begin(), expected.end(), '\n') > 3 * 4096) {
    int checks = 0;
    MftTreeOptions stopping;
    stopping.keepGoing = [&] { return ++checks < 2; };
    const std::unique_ptr<DirEnt> stopped =
        BuildFromMft(files, mount_ + "/", platform::ntfs::MftFiles::kRootRecord, stopping);
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(stopped->IsAborted());
    EXPECT_LT(stopped->GetSize(), read->GetSize());
  }

  // A folder below the root, named in another case, gives its part of the tree alone.
  const std::optional<std::uint64_t> names = files.FindFolder("NAMES");
  ASSERT_TRUE(names);
  std::string below;
  for (std::size_t at = 0; (at = expected.find("\nnames/", at)) != std::string::npos;) {
    const std::size_t end = expected.find('\n', at + 1);
    if (expected.compare(at, 8, "\nnames/ ") != 0)
      below += expected.substr(at + 7, end - at - 7) + "\n";
    at = end;
  }
  ASSERT_FALSE(below.empty());
  EXPECT_EQ(DumpRelative(*BuildFromMft(files, mount_ + "/names/", *names)), below);
  // A name with characters past U+00FF is found, upper-cased through the volume's own table, as
  // one without them.
  const std::optional<std::uint64_t> mixed = files.FindFolder("names/Ödland 日本");
  ASSERT_TRUE(mixed);
  for (const char* path : {"NAMES/ödland 日本", "Names\\ÖDLAND 日本\\"})
    EXPECT_EQ(files.FindFolder(path), mixed) << path;
  for (const char* path : {"names/Ödland", "names/Ödland 日", "names/Ödland 日本/inner"})
    EXPECT_EQ(files.FindFolder(path), std::nullopt) << path;
  EXPECT_EQ(DumpRelative(*BuildFromMft(files, mount_ + "/names/Ödland 日本/", *mixed)),
            "inner 5\n");

  // ntfs-3g's own reader agrees on the geometry, and the fixture holds the structures it is
  // meant to: the twelve-name file spread over extension records by an attribute list.
  const std::string info = Output("ntfsinfo -m " + image_ + " 2>/dev/null");
  EXPECT_NE(info.find("MFT Record Size: " + std::to_string(param.recordSize) + "\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("Cluster Size: " + std::to_string(param.clusterSize) + "\n"),
            std::string::npos)
      << info;
  const std::string many = Output("ntfsinfo -F /many/one/base " + image_ + " 2>/dev/null");
  EXPECT_NE(many.find("$ATTRIBUTE_LIST"), std::string::npos) << many;
  const std::string junction = Output("ntfsinfo -F /junction " + image_ + " 2>/dev/null");
  EXPECT_NE(junction.find("$REPARSE_POINT"), std::string::npos) << junction;

  // A record torn by a write (its last sector's fixup broken) on the real volume: the file is
  // left out and the root says the tree is incomplete. ntfsinfo names the record; a fresh
  // volume's table starts contiguous, so the record lies at its number's place.
  const std::string resident = Output("ntfsinfo -F /resident.txt " + image_ + " 2>/dev/null");
  unsigned long long record = 0;
  ASSERT_EQ(std::sscanf(resident.c_str() + resident.find("Dumping Inode "), "Dumping Inode %llu",
                        &record),
            1)
      << resident;
  const platform::ntfs::Geometry& g = files.geometry();
  const std::uint64_t tail = g.mftCluster * g.bytesPerCluster + (record + 1) * g.bytesPerRecord - 2;
  const int fd = open(image_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  unsigned char byte = 0;
  ASSERT_EQ(pread(fd, &byte, 1, static_cast<off_t>(tail)), 1);
  byte ^= 0xFF;
  ASSERT_EQ(pwrite(fd, &byte, 1, static_cast<off_t>(tail)), 1);
  close(fd);
  ImageFile torn(image_);
  const platform::ntfs::MftFiles tornFiles(torn);
  EXPECT_EQ(tornFiles.SkippedRecords(), 1u);
  const std::unique_ptr<DirEnt> tornTree = BuildFromMft(tornFiles, mount_ + "/");
  std::string withoutIt = "unreadable\n" + expected;
  withoutIt.erase(withoutIt.find("resident.txt 100\n"), 17);
  EXPECT_EQ(DumpRelative(*tornTree), withoutIt);
  EXPECT_NE(tornTree->UnreadableReason().find("fixups"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, NtfsImageTest,
    ::testing::Values(Image{"Default", "", "256M", "full", 1024, 4096},
                      Image{"FourKiBRecords", "-s 4096", "64M", "small", 4096, 4096},
                      Image{"SmallClusters", "-c 512", "64M", "small", 1024, 512}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
