// ombrelith-mft-image: an NTFS image (or a block device) read through its Master File Table,
// headless, for figures and for looking at what the reader makes of a volume. Linux only: the
// image is read with pread through the reader's block seam, in the reader's own 1 MiB chunks.
//
//   ombrelith-mft-image [--dump] IMAGE
//
// prints records=… entries=… folders=… files=… size=… skipped=… read_ms=… tree_ms=…
// longest_step_ms=… index_bytes=… read_peak_rss_kb=… peak_rss_kb=…; --dump first prints every
// entry's size and path relative to the root. longest_step_ms is the longest time between two of
// the reader's and the tree builder's progress calls, where a scan pumps its window's messages and
// tests its Stop. index_bytes is what the reader's index holds while the tree is built from it,
// read_peak_rss_kb the peak before the tree is built, peak_rss_kb the peak with the tree.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "PeakRss.h"
#include "os/Exception.h"
#include "os/NtfsMft.h"
#include "tree/MftScan.h"
#include "tree/TreeWalk.h"

namespace {

class ImageFile : public platform::ntfs::BlockSource {
 public:
  explicit ImageFile(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
  ~ImageFile() override {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) override {
    while (size > 0) {
      const ssize_t n = pread(fd_, out, size, static_cast<off_t>(offset));
      if (n <= 0)
        throw platform::Exception(std::string("cannot read the image: ") +
                                  (n == 0 ? "past its end" : std::strerror(errno)));
      out += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
  if (argc != 2 && !dump) {
    std::fprintf(stderr, "usage: ombrelith-mft-image [--dump] IMAGE\n");
    return 2;
  }
  ImageFile image(argv[argc - 1]);
  if (!image.ok()) {
    std::perror(argv[argc - 1]);
    return 2;
  }
  try {
    auto start = std::chrono::steady_clock::now();
    auto lastStep = start;
    double longestStepMs = 0;
    auto step = [&] {
      longestStepMs = std::max(longestStepMs, MsSince(lastStep));
      lastStep = std::chrono::steady_clock::now();
      return true;
    };
    const platform::ntfs::MftFiles files(image,
                                         [&](std::uint64_t, std::uint64_t) { return step(); });
    const double readMs = MsSince(start);
    const long readPeakKb = PeakRssKb();
    start = std::chrono::steady_clock::now();
    MftTreeOptions options;
    options.keepGoing = step;
    const std::unique_ptr<DirEnt> root = BuildFromMft(files, "/", files.kRootRecord, options);
    step();
    const double treeMs = MsSince(start);
    long long folders = 0, entries = 0;
    TreeWalk walk(*root);
    while (auto step = walk.Next()) {
      if (step->leaving || step->entry == root.get()) continue;
      ++entries;
      if (!step->entry->IsFile()) ++folders;
      if (dump) std::printf("%.0f\t%s\n", step->entry->GetSize(), step->entry->GetName().c_str());
    }
    std::printf(
        "records=%llu entries=%lld folders=%lld files=%lld size=%.0f skipped=%llu read_ms=%.1f "
        "tree_ms=%.1f longest_step_ms=%.1f index_bytes=%llu read_peak_rss_kb=%ld peak_rss_kb=%ld\n",
        static_cast<unsigned long long>(files.RecordCount()), entries, folders, entries - folders,
        root->GetSize(), static_cast<unsigned long long>(files.SkippedRecords()), readMs, treeMs,
        longestStepMs, static_cast<unsigned long long>(files.IndexBytes()), readPeakKb,
        PeakRssKb());
    return files.SkippedRecords() > 0 ? 1 : 0;
  } catch (const platform::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
