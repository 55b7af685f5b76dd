// The read-ahead under the POSIX file system: worker threads list folders and query their
// entries ahead of a pass, in the pass's walk order (depth first, in listing order), so that
// the pass finds a folder's listing ready when it opens the folder. One ReadAhead serves one
// pass: it starts when the pass first queries an entry of its root and stops, its workers
// joined and their folders closed, when the pass closes the root. What it holds is bounded in
// bytes and in descriptors; a folder it could not read ahead in time the pass reads itself.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

struct IdentityHash {
  std::size_t operator()(const Identity& id) const {
    return static_cast<std::size_t>(id.ino) * 31 + static_cast<std::size_t>(id.dev);
  }
};

// One listed entry with the answer its query gave.
struct ReadEntry {
  std::string name;
  unsigned char type = 0;  // the listing's directory type
  bool found = false;      // the query succeeded
  bool isDirectory = false;
  std::uint64_t size = 0;
};

// A folder's whole listing, read ahead. `key` is its place in the walk: the positions of the
// entries that lead to it from the root.
struct ReadFolder {
  std::vector<std::uint32_t> key;
  std::vector<ReadEntry> entries;
  std::size_t bytes = 0;
};

// Turns the read-ahead on or off for the passes that start afterwards (on by default).
void SetReadAhead(bool on);
bool ReadAheadOn();
// How many listings the passes have been served from the read-ahead since the program began.
std::uint64_t ListingsReadAhead();

class ReadAhead {
 public:
  // Starts the workers below the open folder `rootFd` (borrowed), reading folders down to
  // `depthLimit` levels below it (0: no limit). nullptr when the process has too few
  // descriptors to spare.
  static std::unique_ptr<ReadAhead> Start(int rootFd, int depthLimit);
  ReadAhead(int rootFd, int depthLimit, int descriptors);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The listing of the folder `id`, in the folder `parent`, if it was read ahead, waiting
  // while a worker reads either; nullptr otherwise. Everything before it in the walk is
  // dropped: the pass is past it.
  std::unique_ptr<ReadFolder> Take(const Identity& id, const Identity& parent);

 private:
  struct Item {
    std::vector<std::uint32_t> key;
    int fd;
    int depth;
    Identity id;
  };
  void Work();
  std::unique_ptr<ReadFolder> Read(const Item& item);
  void DropBefore(const std::vector<std::uint32_t>& key);

  const int depthLimit_;
  const int descriptors_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> queue_;  // a heap, the earliest in the walk on top
  std::unordered_map<Identity, std::unique_ptr<ReadFolder>, IdentityHash> ready_;
  std::map<std::vector<std::uint32_t>, Identity> readyInOrder_;
  std::unordered_map<Identity, int, IdentityHash> reading_;
  std::vector<std::uint32_t> passed_;  // the key of the last folder the pass took
  std::size_t bytes_ = 0;
  int open_ = 0;  // descriptors held in the queue and by the workers
  bool stop_ = false;
  std::atomic<bool> stopping_{false};  // stop_, read by the workers without the lock
  std::vector<std::thread> workers_;
};

}  // namespace platform
