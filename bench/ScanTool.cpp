// ombrelith-scan: the scan without a window. It runs the same ScanSession as the program's scan
// driver, over the folder's path with a trailing separator and with no pump, then prints one
// summary line, which says how the folder was read: method=mft when the session read the NTFS
// volume's Master File Table (Windows, elevated), method=walk otherwise; --walk makes it walk
// the folders whatever the volume. With --dump it first prints every folder's size and path in tree
// order. With --repeat N it scans N times in one process, deleting the last tree before each
// new scan as the program does, and prints a summary line per scan. With -o the last scan
// writes a scan file as it runs (ScanFileStream.h), so the file has what the tree does not
// keep (allocated sizes, hard links' identities); it runs the sizing pass alone and, without
// --dump, builds no tree: the walk feeds the file and a tally of the summary's figures. With
// -f it reads a scan file instead of scanning (ScanFile.h).
// Built for Linux and, as ombrelith-scan.exe, for Windows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PeakRss.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "tree/ScanFile.h"
#include "tree/ScanFileStream.h"
#include "tree/ScanOutput.h"
#include "tree/ScanSession.h"
#include "tree/SizeTree.h"
#include "tree/TreeWalk.h"

namespace {

// The folder as the program holds it: absolute, ending in the separator.
std::string FolderPath(const char* arg) {
  return platform::AppendSeparator(platform::FullFolderPath(arg));
}

struct Totals {
  long long folders = 0;
  long long files = 0;
  double size = 0;
  std::int64_t unreadable = 0;  // folders marked as not wholly read
};

// Counts the tree's nodes in one walk and, when `dump` is set, prints one line per folder in
// tree order.
Totals Walk(const DirEnt& root, bool dump) {
  Totals totals;
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    if (step->leaving) continue;
    if (step->entry->IsFile()) {
      ++totals.files;
      continue;
    }
    ++totals.folders;
    if (step->entry->IsUnreadable()) ++totals.unreadable;
    if (dump) std::printf("%.0f\t%s\n", step->entry->GetSize(), step->entry->GetName().c_str());
  }
  totals.size = root.GetSize();
  return totals;
}

// The same totals taken from a scan's walk as it goes, for a scan that keeps no tree.
class Tally final : public ScanOutput {
 public:
  Totals totals() const {
    Totals totals = totals_;
    totals.size = static_cast<double>(bytes_);  // summed exactly, as the tree sums
    return totals;
  }

  void AddFile(std::string_view, const platform::EntryInfo&, std::uint64_t counted) override {
    ++totals_.files;
    bytes_ += counted;
  }
  void OpenFolder(std::string_view) override {
    ++totals_.folders;
    marked_.push_back(false);
  }
  void CloseFolder(bool) override {
    if (marked_.size() > 1) marked_.pop_back();
  }
  void MarkAborted() override {}
  void MarkUnreadable() override { Mark(); }
  void LeaveOut(std::string_view) override { Mark(); }
  void MarkPseudoMount() override {}

 private:
  // A folder counts once however many of its entries could not be read.
  void Mark() {
    if (marked_.back()) return;
    marked_.back() = true;
    ++totals_.unreadable;
  }

  Totals totals_{1, 0, 0, 0};  // the root is a folder
  std::uint64_t bytes_ = 0;
  std::vector<bool> marked_{false};  // per open folder, the root first
};

}  // namespace

// As du does: folders that could not be read are counted on standard error and make the exit
// status 1, since the figures then leave out what they hold.
int ReportUnreadable(std::int64_t folders) {
  if (folders == 0) return 0;
  std::fprintf(stderr, "ombrelith-scan: %lld folder%s could not be read\n",
               static_cast<long long>(folders), folders == 1 ? "" : "s");
  return 1;
}

constexpr const char* kUsage =
    "usage: ombrelith-scan [--dump] [--walk] [--repeat N] [-o FILE] FOLDER\n"
    "       ombrelith-scan [--dump] -f FILE\n"
    "Scans FOLDER as Ombrelith does, without a window, and prints one summary line.\n"
    "  --dump      first print every folder's size in bytes and its path, in tree order\n"
    "  --walk      walk the folders even where the NTFS Master File Table could be read\n"
    "              (the summary's method= says which way the scan read: mft or walk)\n"
    "  --repeat N  scan N times, one summary line each\n"
    "  -o FILE     write the scan to FILE as a scan file (JSON export format; - for standard\n"
    "              output, the summary then goes to standard error) while it scans; with no\n"
    "              progress to show, the last scan skips the counting pass\n"
    "  -f FILE     read the scan file FILE (plain, gzip or zstd) instead of scanning\n"
    "  --help      print this text;  --version  print the version\n"
    "Exit status: 0 done, 1 folders that could not be read or a file that failed, 2 wrong\n"
    "arguments.\n";

int main(int argc, char** argv) {
  bool dump = false;
  bool walk = false;
  int repeat = 1;
  const char* folder = nullptr;
  const char* output = nullptr;
  const char* input = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("ombrelith-scan 1.0.0\n");
      return 0;
    } else if (arg == "--dump") {
      dump = true;
    } else if (arg == "--walk") {
      walk = true;
    } else if (arg == "--repeat" && hasValue) {
      repeat = std::atoi(argv[++i]);
      if (repeat < 1) folder = nullptr, input = nullptr, i = argc;
    } else if (arg == "-o" && hasValue && !output) {
      output = argv[++i];
    } else if (arg == "-f" && hasValue && !input) {
      input = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      std::fprintf(stderr, "ombrelith-scan: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else if (!folder) {
      folder = argv[i];
    } else {
      std::fprintf(stderr, "ombrelith-scan: one folder only\n%s", kUsage);
      return 2;
    }
  }
  if (repeat < 1 || (!folder && !input) || (folder && input) || (input && output)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The summary goes to standard error when the scan file goes to standard output.
  std::FILE* summary = output && std::strcmp(output, "-") == 0 ? stderr : stdout;

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

  if (input) {
    std::unique_ptr<DirEnt> root;
    try {
      root = ScanSession().Load(input);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ombrelith-scan: %s\n", e.what());
      return 1;
    }
    const Totals totals = Walk(*root, dump);
    std::fprintf(summary, "folders=%lld files=%lld size=%.0f peak_rss_kb=%ld\n", totals.folders,
                 totals.files, totals.size, PeakRssKb());
    (void)root.release();
    return ReportUnreadable(totals.unreadable);
  }

  const std::string path = FolderPath(folder);
  if (!platform::SystemFileSystem().OpenDir(path, platform::ListingPlan{})) {
    std::fprintf(stderr, "ombrelith-scan: %s: not a folder\n", folder);
    return 2;
  }

  std::unique_ptr<DirEnt> root;
  std::unique_ptr<ScanFileStream> file;
  Totals totals;
  for (int run = 1; run <= repeat; ++run) {
    root.reset();
    ScanSession scan;
    scan.SetTableRead(!walk);
    try {
      if (output && run == repeat) file = std::make_unique<ScanFileStream>(output, path);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ombrelith-scan: %s\n", e.what());
      return 1;
    }
    double countMs = 0, sizeMs = 0;
    if (file) {
      // A scan written to a file shows no progress, so it needs no counting pass: the sizing
      // pass alone, writing as it goes. Without --dump it keeps no tree either, so a server's
      // scan takes the memory of its deepest path, not of its tree.
      const auto start = std::chrono::steady_clock::now();
      if (dump) {
        root = scan.SizePass(path, 0, file.get());
        totals = Walk(*root, true);
      } else {
        Tally tally;
        BothOutputs both(tally, *file);
        scan.SizeWalk(path, both);
        totals = tally.totals();
      }
      sizeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count();
    } else {
      root = scan.Run(path);
      countMs = scan.CountMs();
      sizeMs = scan.SizeMs();
      totals = Walk(*root, dump && run == repeat);
    }
    std::fprintf(
        summary,
        "entries_counted=%d entries_scanned=%d folders=%lld files=%lld size=%.0f count_ms=%.1f "
        "scan_ms=%.1f method=%s peak_rss_kb=%ld\n",
        scan.EntriesCounted(), scan.EntriesScanned(), totals.folders, totals.files, totals.size,
        countMs, sizeMs, scan.ReadFromTable() ? "mft" : "walk", PeakRssKb());
    std::fflush(summary);
  }
  if (file) {
    try {
      file->Finish();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ombrelith-scan: %s\n", e.what());
      return 1;
    }
  }
  // The process ends here: the last tree is left to the system rather than freed node by node.
  (void)root.release();
  return ReportUnreadable(totals.unreadable);
}
