// libFuzzer target for the scan-file reader, built by scripts/fuzz (not part of the CMake
// build). Each input is read as a scan file (plain, or gzip or zstd when it starts like one);
// a bad file must end in a ScanFileError, never a crash, a hang or unbounded memory. For every
// input that reads, the tree written back by the writer must read back to the same tree.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tree/ScanFile.h"
#include "tree/TreeWalk.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "scan file check failed: %s\n", what);
    __builtin_trap();
  }
}

std::string Dump(const DirEnt& root) {
  std::string text;
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    text += step->leaving ? "<" : step->entry->GetName();
    text += ' ';
    text += std::to_string(static_cast<unsigned long long>(step->entry->GetSize()));
    text += step->entry->IsAborted() ? "!\n" : "\n";
  }
  return text;
}

// A file in memory with a path the reader can open.
struct MemoryFile {
  explicit MemoryFile(const char* name) : fd(memfd_create(name, 0)) {}
  ~MemoryFile() { close(fd); }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }
  int fd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile input("scan-input");
  Check(write(input.fd, data, size) == static_cast<ssize_t>(size), "write the input");
  std::unique_ptr<DirEnt> tree;
  try {
    tree = ReadScanFile(input.Path());
  } catch (const ScanFileError&) {
    return 0;
  }
  Check(tree != nullptr, "a read without a stop gave no tree");
  MemoryFile output("scan-output");
  WriteScanFile(*tree, output.Path());
  std::unique_ptr<DirEnt> again;
  try {
    again = ReadScanFile(output.Path());
  } catch (const ScanFileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Check(false, "the written file does not read back");
  }
  // The writer keeps sizes and names but not the aborted marks: compare without them.
  std::string first = Dump(*tree), second = Dump(*again);
  for (std::string* text : {&first, &second})
    for (std::size_t at; (at = text->find("!\n")) != std::string::npos;) text->erase(at, 1);
  Check(first == second, "the written file reads back to another tree");
  return 0;
}
