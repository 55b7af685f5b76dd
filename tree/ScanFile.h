// Scan files: the JSON export format that several disk-usage tools write and read,
//   [1, minor, {metadata}, [{root info}, {file info}, [{folder info}, ...], ...]]
// where a folder is an array whose first element is its own info object and a file is an info
// object; the root's name is its full path. ReadScanFile streams a file (plain, gzip or zstd,
// told by content) through a parser for just this format into a TreeBuilder, so the tree is
// the one a live scan of that folder builds: files' apparent sizes summed into their folders (a
// folder's own size is ignored), a hard-linked file counted once, an excluded mount point an
// empty folder, an entry that could not be read left out as the live scan leaves it. Memory is
// the tree plus fixed buffers; nesting of any depth takes no call stack. WriteScanFile walks a
// finished tree and writes the same format (version 1.2); ScanFileStream.h writes it while a
// scan runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/Exception.h"
#include "tree/SizeTree.h"

namespace platform {
struct WaitHooks;
}

// A file that is not a readable scan file: the message names the file, the byte position and
// what is wrong.
class ScanFileError : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

struct ScanFileProgress {
  // Called every few thousand entries with the bytes of the file read so far and its size (0
  // when unknown). Returning false stops the reading: ReadScanFile then gives nullptr.
  std::function<bool(std::uint64_t read, std::uint64_t size)> step;
  // With hooks, the file is opened and read off the calling thread, which waits with them.
  const platform::WaitHooks* waiting = nullptr;
};

// The tree in the scan file `path` ("-": standard input), or nullptr when `progress` stopped
// it or its wait for the file was given up. Throws ScanFileError for a file that can't be
// opened or read as a scan file.
std::unique_ptr<DirEnt> ReadScanFile(const std::string& path,
                                     const ScanFileProgress& progress = {});

// Writes `root` to `path` ("-": standard output) as a scan file. Throws platform::Exception
// naming the file when it can't be written.
void WriteScanFile(const DirEnt& root, const std::string& path);

// The name and version the writer puts in a file's metadata.
inline constexpr const char* kScanFileProgram = "ombrelith";
