// The read-ahead under the POSIX file system: worker threads list folders and query their
// entries ahead of a pass, in the pass's walk order (depth first, in listing order), so that
// the pass finds a folder's listing ready when it opens the folder.
//
// Threads and what each owns:
// - The pass's thread owns the ReadAhead (created at the first Next of its root, destroyed,
//   its workers joined, when the pass closes the root) and every listing Take has handed it.
//   The root's listing is read by the thread that makes that first Next (ReadRoot), from the
//   pass's own reader, so the root is read once and never queued or filed. A Take given
//   WaitHooks (the window's thread) makes no call the disk can block: it waits for a worker to
//   read the folder, pumping, and once it is ready sleeps on for a run of listings behind it
//   (kRun, or kRunWait at most); a queued folder it waits for is read by a worker outside the
//   bound, and a worker is added when none has been free for it a while. Without hooks (a
//   thread of no window) it reads a queued folder it needs itself, and the next queued one
//   while it waits. Descriptors the pass drops are closed by the workers.
// - Each worker owns the folder it is reading (its descriptor and the listing it fills) from
//   the moment it takes it out of the queue until it files it, with the lock released.
// - `mutex_` guards everything else: the queue, the ready listings, which folders are being
//   read or wait for room, the room counted in `bytes_` and `pending_`, the spare listings,
//   `passed_`, `adopt_`, `stop_`, `full_`, `slow_`, `idle_` and `closing_`; not `returned_`, which
//   only the pass's thread touches. `open_`, `serial_` and `stopping_` are atomics that workers use
//   while they hold no lock.
// A folder is known by its Place: where it sits in the walk (its parent's place and its
// position in the parent's listing), never by its device and inode, which two folders can
// share. A listing is served only to the entry it was read for. Room: the ready listings,
// counting those being filled, never take more than kMaxBytes as allocated, and the queue no
// more than kMaxPending. A worker that would pass the bound waits until the pass has taken
// enough, unless the pass waits for that very folder: then the listing is the pass's own, as
// one it reads itself, and outside the bound.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "os/FileSystem.h"
#include "os/posix/UniqueFd.h"

namespace platform {

struct WaitHooks;

class DirReader;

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

// A folder's place in the walk. Places are shared (the pass holds those of the folders it is
// in, the read-ahead those it queued or read) and point up only, so a place costs the same
// at any depth. Immutable once made, so any thread may read one it holds.
struct Place {
  Place() = default;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place();  // frees a chain of parents nobody else holds without recursing

  // The place at `position` in the listing of `parent`, found as the `serial`th.
  static std::shared_ptr<Place> Below(std::shared_ptr<Place> parent, std::uint32_t position,
                                      std::uint64_t serial, const char* name);

  std::shared_ptr<Place> parent;  // none for the root
  const Place* jump = nullptr;    // an ancestor further up, for comparing places quickly
  std::uint32_t depth = 0;        // below the root
  std::uint32_t position = 0;     // in the parent's listing
  std::uint64_t serial = 0;       // tells apart two places found at one position
  std::string name;               // in the parent, for opening it again below the root
};
using PlacePtr = std::shared_ptr<Place>;

// Whether `a` comes before `b` in the walk: an ancestor before its descendants, siblings by
// their position. Takes steps logarithmic in the depth.
bool Before(const Place& a, const Place& b);

// Memory for listings: a large block is mapped from the system and unmapped when freed,
// rather than left in the pool of the worker thread that allocated it.
void* AllocateListing(std::size_t bytes);
void FreeListing(void* block, std::size_t bytes);

template <class T>
struct ListingAllocator {
  using value_type = T;
  ListingAllocator() = default;
  template <class U>
  ListingAllocator(const ListingAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateListing(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) { FreeListing(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const ListingAllocator<U>&) const {
    return true;
  }
};

// One listed entry with the answer its query gave.
struct ReadEntry {
  std::uint32_t name = 0;  // where its name starts in the folder's names
  unsigned char type = 0;  // the listing's directory type
  bool found = false;      // the query succeeded
  bool isDirectory = false;
  std::uint32_t links = 1;  // a file's names; with more than one, `inode` tells it apart
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::uint64_t allocated = EntryInfo::kUnknown;  // a file's blocks in bytes, when queried
  PlacePtr folder;                                // a folder queued to be read ahead, for Take
};

// A folder's listing, read ahead.
struct ReadFolder {
  PlacePtr place;
  Identity id;  // the folder's own, for the pass's loop check
  // Each entry's name, ending in a NUL.
  std::basic_string<char, std::char_traits<char>, ListingAllocator<char>> names;
  std::vector<ReadEntry, ListingAllocator<ReadEntry>> entries;
  std::size_t bytes = 0;  // of room charged while it is ready
  bool complete = true;   // false: the root's listing stopped short, the pass reads the rest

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

  // Reads the root's listing on the caller's thread from the pass's own `reader` of
  // `rootFd`, queueing the sub-folders for the workers. nullptr when it cannot; a listing
  // that stopped short of the end (too large) says so, and `reader` then goes on from where
  // it stopped.
  std::unique_ptr<ReadFolder> ReadRoot(int rootFd, DirReader& reader);
  // The listing of the folder queued at `place` (from an entry of a listing served before),
  // waiting while a worker reads it, or without `hooks` reading it now if none has begun;
  // nullptr when it could not be read ahead, or with `givenUp` when the wait was given up
  // (`path` names the folder while it waits). Everything before it in the walk is dropped:
  // the pass is past it.
  std::unique_ptr<ReadFolder> Take(const PlacePtr& place, const WaitHooks* hooks,
                                   const std::string& path, bool& givenUp);
  // Gives back a listing the pass is done with, for a worker to fill again rather than
  // allocate another (on the pass's thread only; it is handed over at the next Take).
  void Recycle(std::unique_ptr<ReadFolder> folder);

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    PlacePtr place;
    UniqueFd fd;  // none while it waits closed
    Identity id;
    std::size_t bytes = 0;  // what it takes while queued
  };
  struct ByWalk {
    bool operator()(const Place* a, const Place* b) const { return Before(*a, *b); }
  };
  using Queued = std::map<const Place*, Item, ByWalk>;
  // The sub-folders a read found, to be queued together.
  using Found = std::vector<Item>;
  // How a read ended.
  enum class Outcome { kRead, kFailed, kTooLarge, kNoRoom, kStopped };
  // The room a read has taken from the ready listings' bound: counted for a listing to be
  // filed, not for one the pass reads for itself. A worker whose read finds no room waits for
  // some; the pass never waits for room, which only it frees.
  struct Room {
    bool counted;
    bool mayWait;
    const Place* place;     // the folder read
    std::size_t bytes = 0;  // charged (while counted)
    std::size_t used = 0;   // allocated for the listing so far
  };

  void Work();
  // Takes the lock, spinning a little first: it is held only for a few map operations, and
  // sleeping on it costs the sleeper and the waker a context switch each.
  void Acquire(std::unique_lock<std::mutex>& lock);

  // Take's steps, each with the lock held. Hands the listings the pass gave back to the
  // workers.
  void HandOverReturned();
  // Drops what lies before `place` in the walk: the pass is past it.
  void PassUpTo(const PlacePtr& place);
  // The listing of `place` if it is ready.
  std::unique_ptr<ReadFolder> TakeReady(const Place& place);
  // The listing of `place`: ready, or waited for while a worker reads it (reading other
  // queued folders meanwhile), or read now on this thread if it is queued.
  std::unique_ptr<ReadFolder> AwaitOrRead(const PlacePtr& place, std::unique_lock<std::mutex>& lock,
                                          Clock::duration& waited, const WaitHooks* hooks,
                                          const std::string& path, bool& givenUp);
  // Starts one more worker, up to kWorkers (the lock held).
  void AddWorker();
  // One more worker when reads waited for the disk or the pass waited long.
  void AddWorkerIfSlow(Clock::duration waited);

  // Takes a queued item out of the queue (the lock held).
  Item Unqueue(Queued::iterator it);
  // Reads the first queued item (the lock released meanwhile) and files its listing as
  // ready, or puts it back when there was no room.
  void ReadAndFile(std::unique_lock<std::mutex>& lock, bool mayWait);
  // Whether the pass is past `place`.
  bool Passed(const Place& place) const { return passed_ && Before(place, *passed_); }
  // Reads `item` (the lock released meanwhile), queueing the sub-folders found.
  Outcome ReadItem(Item& item, Room& room, std::unique_ptr<ReadFolder>& folder,
                   std::unique_lock<std::mutex>& lock);
  // Lists the open folder `fd` from `reader` into `folder`, adding the sub-folders it finds
  // to `found`.
  Outcome Read(const PlacePtr& place, int fd, DirReader& reader, ReadFolder& folder, Room& room,
               Found& found);
  // Makes room in `folder` for one more entry and `length` bytes of name, charging `room`.
  Outcome Grow(ReadFolder& folder, std::size_t length, std::size_t hint, Room& room);
  // Charges `bytes` more to `room` (the lock held), waiting for them if it may.
  Outcome Charge(std::size_t bytes, Room& room, std::unique_lock<std::mutex>& lock);
  // Answers the query of `entry`, listed at `position` in the folder `place` on device `dev`,
  // open as `fd`.
  void Answer(const PlacePtr& place, dev_t dev, int fd, std::uint32_t position, const char* name,
              ReadEntry& entry, Found& found);
  // Adds the folder open as `child`, found at `position` in `parent` (on device `dev`), to
  // `found`, unless it is not to be read ahead (below the depth limit, the root of a mount, a
  // pseudo file system).
  void Find(const PlacePtr& parent, dev_t dev, std::uint32_t position, const char* name,
            UniqueFd child, Found& found);
  // Queues what was found in `folder` (the lock held) within the bounds, and notes in each
  // folder's entry where it was queued.
  void Queue(Found& found, ReadFolder& folder);
  // Forgets what was found and not queued.
  void Drop(Found& found);
  // Gives back `bytes` of the ready listings' room (the lock held), waking the workers if
  // they were held by it.
  void FreeRoom(std::size_t bytes);
  void DropBefore(const Place& place);
  // Whether the workers can read on without the pass: something is queued and there is room.
  bool WorkersGoOn() const;
  // Whether a pass waiting pumping, whose folder is ready, should wake: a run of listings has
  // been filed since it began to wait, or the workers can file no more without it.
  bool RunFiled() const;

  const int depthLimit_;
  const Answers answers_;
  const int descriptors_;
  UniqueFd root_;  // a descriptor of its own, for opening waiting folders by their path
  std::mutex mutex_;
  std::condition_variable work_;   // to the workers: a folder queued, room made, stop
  std::condition_variable filed_;  // to the pass: a folder read, put back or given up
  Queued queue_;                   // the earliest in the walk first
  std::map<const Place*, std::unique_ptr<ReadFolder>, ByWalk> ready_;
  std::unordered_set<const Place*> reading_;
  std::unordered_set<const Place*> stalled_;  // being read, waiting for room
  const Place* adopt_ = nullptr;              // a folder being read that the pass waits for
  std::uint64_t filedCount_ = 0;              // listings filed since the start
  std::uint64_t runFrom_ = 0;                 // filedCount_ when the pass began to wait
  std::vector<std::unique_ptr<ReadFolder>> returned_;  // by the pass, not yet handed over
  std::vector<std::unique_ptr<ReadFolder>> spare_;     // to be filled again
  PlacePtr passed_;                                    // the last folder the pass took
  std::size_t bytes_ = 0;                              // of ready listings and those filled
  std::size_t pending_ = 0;                            // in queued items
  // Descriptors held by queued items and by those found and not yet queued: a worker takes
  // one for a folder it found only while there are some to spare.
  std::atomic<int> open_{0};
  std::atomic<std::uint64_t> serial_{0};  // of the last place made
  bool stop_ = false;
  bool full_ = false;  // a read found no room: the workers wait until the pass frees some
  bool slow_ = false;  // a folder was read at the disk's pace: one more worker would help
  int idle_ = 0;       // workers waiting for work
  std::vector<UniqueFd> closing_;      // dropped by the pass, for a worker to close
  std::atomic<bool> stopping_{false};  // stop_, read by the workers without the lock
  std::vector<std::thread> workers_;
};

}  // namespace platform
