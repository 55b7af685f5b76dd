// The read-ahead under the POSIX file system: worker threads list folders and query their
// entries ahead of a pass, in the pass's walk order (depth first, in listing order), so that
// the pass finds a folder's listing ready when it opens the folder. One ReadAhead serves one
// pass: it starts when the pass first queries an entry of its root and stops, its workers
// joined and their folders closed, when the pass closes the root. What it holds is bounded in
// bytes and in descriptors: a folder found while descriptors are short waits closed, by its
// path below the root, and is opened again when its turn comes. A folder it could not read
// ahead in time the pass reads itself; while it waits for a worker, the pass reads folders
// further on in the walk. It starts with one worker, which with the pass shares the two
// processors' work on a warm cache, and adds one each time a read has waited for the disk.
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

#include "os/posix/UniqueFd.h"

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
  std::uint32_t name = 0;  // where its name starts in the folder's names
  unsigned char type = 0;  // the listing's directory type
  bool found = false;      // the query succeeded
  bool isDirectory = false;
  bool queued = false;  // a folder queued to be read ahead in turn, as `folder`
  std::uint64_t size = 0;
  Identity folder;
};

// A folder's place in the walk: the positions of the entries that lead to it from the root.
using WalkKey = std::vector<std::uint32_t>;

// A folder's whole listing, read ahead.
struct ReadFolder {
  WalkKey key;
  std::string names;  // each entry's name, ending in a NUL
  std::vector<ReadEntry> entries;
  std::size_t bytes = 0;

  const char* NameOf(const ReadEntry& entry) const { return names.data() + entry.name; }
};

// Turns the read-ahead on or off for the passes that start afterwards (on by default).
void SetReadAhead(bool on);
bool ReadAheadOn();
// How many listings the passes have been served from the read-ahead since the program began.
std::uint64_t ListingsReadAhead();

class ReadAhead {
 public:
  // What a pass needs of each entry: its kind only (a file the listing types is not queried),
  // or kind and size.
  enum class Answers { kKinds, kSizes };

  // Starts the workers below the open folder `rootFd` (borrowed), reading folders down to
  // `depthLimit` levels below it (0: no limit). nullptr when the process has too few
  // descriptors to spare.
  static std::unique_ptr<ReadAhead> Start(int rootFd, int depthLimit, Answers answers);
  ReadAhead(int rootFd, int depthLimit, Answers answers, int descriptors);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The listing of the folder `id`, in the folder `parent`, if it was read ahead, waiting
  // while a worker reads either (or reading it on the caller's thread when no worker has
  // begun); nullptr otherwise. Everything before it in the walk is dropped: the pass is past it.
  std::unique_ptr<ReadFolder> Take(const Identity& id, const Identity& parent);
  // Gives back a listing the pass is done with, for a worker to fill again rather than
  // allocate another (on the pass's thread only; it is handed over at the next Take).
  void Recycle(std::unique_ptr<ReadFolder> folder);

 private:
  struct Item {
    WalkKey key;
    std::string path;  // below the root, for opening it again when it waits closed
    UniqueFd fd;       // none while it waits closed
    int depth = 0;
    Identity id;
    std::size_t bytes = 0;  // what it takes while queued
  };
  using Queued = std::map<WalkKey, Item>::iterator;

  // The sub-folders a worker found in the folder it reads, to be queued together.
  using Found = std::vector<Item>;

  void Work();
  // Takes the lock, spinning a little first: it is held only for a few map operations, and
  // sleeping on it costs the sleeper and the waker a context switch each.
  void Acquire(std::unique_lock<std::mutex>& lock);
  // Takes a queued item out of the queue (the lock held).
  Item Unqueue(Queued it);
  // Reads a queued item (the lock released meanwhile) and files its listing for the pass.
  void ReadAndFile(Queued it, std::unique_lock<std::mutex>& lock);
  // Lists the folder `item` whole (into `spare` if there is one), adding the sub-folders it
  // finds to `found`; nullptr when it cannot, or should not, be read ahead.
  std::unique_ptr<ReadFolder> Read(const Item& item, Found& found,
                                   std::unique_ptr<ReadFolder> spare);
  // Answers the query of `entry`, listed at `position` in the folder `item` open as `fd`.
  void Answer(const Item& item, int fd, std::uint32_t position, const char* name, ReadEntry& entry,
              Found& found);
  // Adds the folder open as `child`, found at `position` in `parent`, to `found`, unless it
  // is not to be read ahead (below the depth limit, the root of a mount).
  void Find(const Item& parent, std::uint32_t position, const char* name, UniqueFd child,
            Found& found);
  // Queues what was found in `folder` (the lock held) within the bounds, and notes in each
  // folder's entry that it was queued.
  void Queue(Found& found, ReadFolder& folder);
  // Forgets what was found and not queued.
  void Drop(Found& found);
  // Gives back `bytes` of the ready listings' room (the lock held), waking the workers if
  // they were held by it.
  void FreeRoom(std::size_t bytes);
  void DropBefore(const WalkKey& key);

  const int depthLimit_;
  const Answers answers_;
  const int descriptors_;
  UniqueFd root_;  // a descriptor of its own, for opening waiting folders by their path
  std::mutex mutex_;
  std::condition_variable work_;   // to the workers: a folder queued, room made, stop
  std::condition_variable filed_;  // to the pass: a folder read (or given up)
  std::map<WalkKey, Item> queue_;  // the earliest in the walk first
  std::unordered_map<Identity, WalkKey, IdentityHash> queued_;
  std::unordered_map<Identity, std::unique_ptr<ReadFolder>, IdentityHash> ready_;
  std::map<WalkKey, Identity> readyInOrder_;
  std::unordered_map<Identity, int, IdentityHash> reading_;
  std::vector<std::unique_ptr<ReadFolder>> returned_;  // by the pass, not yet handed over
  std::vector<std::unique_ptr<ReadFolder>> spare_;     // to be filled again
  WalkKey passed_;                                     // the key of the last folder the pass took
  std::size_t bytes_ = 0;                              // in listings ready
  std::size_t pending_ = 0;                            // in queued items
  // Descriptors held by queued items and by those found and not yet queued: a worker takes
  // one for a folder it found only while there are some to spare.
  std::atomic<int> open_{0};
  bool stop_ = false;
  bool slow_ = false;  // a folder was read at the disk's pace: one more worker would help
  std::atomic<bool> stopping_{false};  // stop_, read by the workers without the lock
  std::vector<std::thread> workers_;
};

}  // namespace platform
