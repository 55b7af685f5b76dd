// ombrelith-scan: the scan without a window. It runs the passes the way the program's scan
// driver does (a fresh root named with the folder's path and a trailing separator, the
// counting pass, delete, a fresh root, the sizing pass) with a pump that does nothing, then
// prints one summary line; with --dump it first prints every folder's size and path in tree
// order. With --repeat N it scans N times in one process, deleting the last tree before each
// new scan as the program does, and prints a summary line per scan. Built for Linux and, as
// ombrelith-scan.exe, for Windows.
#ifdef _WIN32
#define NOMINMAX
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessScan.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "tree/ScanHooks.h"
#include "tree/SizeTree.h"

namespace {

// The folder as the program holds it: absolute, ending in the separator.
std::string FolderPath(const char* arg) {
  return platform::AppendSeparator(platform::FullFolderPath(arg));
}

struct Totals {
  long long folders = 0;
  long long files = 0;
};

// Walks the tree in tree order (a folder, then its children's subtrees in listing order),
// counting nodes and, when `dump` is set, printing one line per folder.
Totals Walk(DirEnt* root, bool dump) {
  Totals totals;
  struct Frame {
    DirEnt* dir;
    std::int32_t next;
  };
  std::vector<Frame> stack{{root, 0}};
  ++totals.folders;
  if (dump) std::printf("%.0f\t%s\n", root->GetSize(), root->GetName().c_str());
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.dir->GetCount()) {
      stack.pop_back();
      continue;
    }
    ObjEnt* entry = top.dir->GetEntry(top.next++);
    if (entry->IsFile()) {
      ++totals.files;
      continue;
    }
    auto* dir = static_cast<DirEnt*>(entry);
    ++totals.folders;
    if (dump) std::printf("%.0f\t%s\n", dir->GetSize(), dir->GetName().c_str());
    stack.push_back({dir, 0});
  }
  return totals;
}

// The peak resident set of this program in kB. VmHWM belongs to this program's own memory;
// getrusage's maximum would carry over the RSS of the process that exec'ed it.
long PeakRssKb() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  long kb = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(status);
  }
  if (kb < 0) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    kb = usage.ru_maxrss;
  }
  return kb;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  bool dump = false;
  int repeat = 1;
  const char* folder = nullptr;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0 && !dump) {
      dump = true;
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
      usage = repeat < 1;
    } else if (!folder) {
      folder = argv[i];
    } else {
      usage = true;
    }
  }
  if (!folder || usage) {
    std::fprintf(stderr, "usage: ombrelith-scan [--dump] [--repeat N] FOLDER\n");
    return 2;
  }
  const std::string path = FolderPath(folder);
  if (!platform::SystemFileSystem().OpenDir(path)) {
    std::fprintf(stderr, "ombrelith-scan: %s: not a folder\n", folder);
    return 2;
  }

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

  std::unique_ptr<DirEnt> root;
  for (int run = 1; run <= repeat; ++run) {
    root.reset();
    HeadlessTimes times;
    root = HeadlessScan(path, times);
    const Totals totals = Walk(root.get(), dump && run == repeat);
    std::printf(
        "entries_counted=%d entries_scanned=%d folders=%lld files=%lld size=%.0f count_ms=%.1f "
        "scan_ms=%.1f peak_rss_kb=%ld\n",
        EntriesCounted, EntriesScanned, totals.folders, totals.files, root->GetSize(),
        times.countMs, times.scanMs, PeakRssKb());
    std::fflush(stdout);
  }
  // The process ends here: the last tree is left to the system rather than freed node by node.
  (void)root.release();
  return 0;
}
